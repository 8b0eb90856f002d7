// The modal dialogs of "Add Pet from Code…".
#include "windows/import_dialogs.h"

#include <QMessageBox>

#include "platform/log.h"
#include "windows/plain_text.h"
#include "windows/text_prompt.h"

namespace pawlane {

namespace {

class QtImportDialogs final : public ImportDialogs {
public:
    std::optional<std::string> askForCode(const CodePrompt& p) override {
        return runTextPrompt({p.title, p.title, p.explanation, p.placeholder, p.prefill, p.acceptButton,
                              p.cancelButton, 300, 24});
    }

    void showMessage(const std::string& title, const std::string& explanation) override {
        stderrTrace().trace("dialog: " + title + " | " + explanation);
        QMessageBox box;
        box.setWindowTitle(QString::fromStdString(title));
        setPlainMessage(box, title, explanation);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    }
};

}  // namespace

ImportDialogs& systemImportDialogs() {
    static QtImportDialogs dialogs;
    return dialogs;
}

}  // namespace pawlane
