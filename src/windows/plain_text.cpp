#include "windows/plain_text.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace pawlane {

QLabel* plainLabel(const std::string& text) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(text));
    return label;
}

void setPlainMessage(QMessageBox& box, const std::string& text, const std::string& info) {
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    if (info.empty()) {
        box.setInformativeText({});
        return;
    }
    // QMessageBox has no format switch for its informative label: make the label
    // with a harmless text, turn it plain, and only then give it the real one.
    box.setInformativeText(QStringLiteral(" "));
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        label->setText(QString::fromStdString(info));
    } else {
        // A Qt that names the label otherwise: escaped markup shows the same text.
        box.setInformativeText(Qt::convertFromPlainText(QString::fromStdString(info)));
    }
}

QString menuTitle(const std::string& title) {
    // A tab would start the shortcut column: a name could show a fake shortcut.
    QString text = QString::fromStdString(title);
    return text.replace(QLatin1Char('&'), QStringLiteral("&&")).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

}  // namespace pawlane
