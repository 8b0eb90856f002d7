#include "windows/text_prompt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "windows/plain_text.h"

namespace pawlane {

QLineEdit* buildTextPrompt(QDialog& dialog, const TextPromptLook& look) {
    dialog.setWindowTitle(QString::fromStdString(look.windowTitle));
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = plainLabel(look.message);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    auto* info = plainLabel(look.explanation);
    info->setWordWrap(true);
    layout->addWidget(info);
    auto* field = new QLineEdit(QString::fromStdString(look.prefill));
    field->setPlaceholderText(QString::fromStdString(look.placeholder));
    field->setFixedSize(look.fieldWidth, look.fieldHeight);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    QPushButton* accept = buttons->addButton(QString::fromStdString(look.acceptButton), QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromStdString(look.cancelButton), QDialogButtonBox::RejectRole);
    accept->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    field->setFocus();
    return field;
}

std::optional<std::string> runTextPrompt(const TextPromptLook& look) {
    QDialog dialog;
    QLineEdit* field = buildTextPrompt(dialog, look);
    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return field->text().toStdString();
}

}  // namespace pawlane
