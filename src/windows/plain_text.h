#pragma once
// Text that comes from data (a pet's name, a display name, a server's message)
// shown exactly as it is. Qt reads "<b>" or "<img src=…>" in a label or message
// box as markup unless told otherwise, and "&" in a menu title as a mnemonic.
#include <QString>

#include <string>

class QLabel;
class QMessageBox;

namespace pawlane {

// A label that never reads its text as markup.
QLabel* plainLabel(const std::string& text);
// The box's text and informative text, both shown as plain text.
void setPlainMessage(QMessageBox& box, const std::string& text, const std::string& info);
// A menu or action title that shows every "&" it holds (and a tab as a space).
QString menuTitle(const std::string& title);

}  // namespace pawlane
