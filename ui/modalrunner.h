#pragma once

#include <functional>

class QDialog;

namespace norvik::regist {

// Every modal dialog of the program runs through here, so that tests can answer dialogs without
// a nested event loop that nobody ends.
class ModalRunner final
{
public:
    using Hook = std::function<int(QDialog &)>;

    // The hook's answer when one is set, otherwise dialog.exec().
    static int run(QDialog &dialog);
    // For tests; an empty hook restores exec().
    static void setHook(Hook hook);
};

} // namespace norvik::regist
