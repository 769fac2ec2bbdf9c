#pragma once

class QDialog;
class QLabel;
class QPushButton;

namespace norvik::regist {

// The frame every small dialog shares: frameless window, the product logo scaled into `logo`,
// the close sprite on `close` (which closes the dialog), and dragging by `dragStrip` with the
// desktop clamp.
void setupDialogFrame(QDialog *dialog, QLabel *logo, QLabel *dragStrip, QPushButton *close);

} // namespace norvik::regist
