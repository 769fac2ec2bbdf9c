#include "ui/modalrunner.h"

#include <QDialog>

namespace norvik::regist {

namespace {

ModalRunner::Hook &currentHook()
{
    static ModalRunner::Hook hook;
    return hook;
}

} // namespace

int ModalRunner::run(QDialog &dialog)
{
    // A copy: the hook may replace itself while it runs.
    const Hook hook = currentHook();
    return hook ? hook(dialog) : dialog.exec();
}

void ModalRunner::setHook(Hook hook)
{
    currentHook() = std::move(hook);
}

} // namespace norvik::regist
