// Text from data shown as it is in every Qt view that shows it: markup is not
// read (an "<img>" loads nothing, "<b>" is not bold) and "&" stays in menus.
#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>

#include <filesystem>

#include "windows/login_window_qt.h"
#include "windows/plain_text.h"
#include "windows/text_prompt.h"
#include "tray/tray_status_item.h"
#include "qt_app.h"
#include "social/background_tasks.h"
#include "social/login_window.h"
#include "support/manual_clock.h"
#include "support/manual_main_queue.h"
#include "support/temp_dir.h"
#include "sync/presenter_fakes.h"

namespace pawlane {
namespace {

// A picture big enough that a label which loaded it would grow to its size.
std::string bigPng(const test::TempDir& dir) {
    const auto path = (dir / "big.png").string();
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(QString::fromStdString(path));
    return path;
}

std::vector<std::string> hostileTexts(const std::string& localPng) {
    return {"<img src=/dev/zero>",  // read, it allocates until the process dies
            "<img src=" + localPng + ">", "<b>x</b>", "Salt & Pepper", "Tom &amp; Jerry", "a < b > c",
            "<a href=\"https://example.com\">link</a>"};
}

// Every label holding `text` shows it as plain text and stays one line high.
void expectShownPlain(QWidget& root, const std::string& text) {
    const QString wanted = QString::fromStdString(text);
    int found = 0;
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text() != wanted) continue;
        ++found;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << text;
        EXPECT_LT(label->sizeHint().height(), 100) << text << ": a picture was loaded";
    }
    EXPECT_GE(found, 1) << "no label shows " << text << " exactly";
    root.grab();  // painting must not read anything either
}

class HostileText : public ::testing::Test {
protected:
    HostileText() { testApp(); }
    test::TempDir dir;
};

TEST_F(HostileText, MessageBoxesShowTextAndInformativeTextPlain) {
    for (const std::string& text : hostileTexts(bigPng(dir))) {
        QMessageBox box;
        setPlainMessage(box, "Added " + text, text);
        expectShownPlain(box, "Added " + text);
        expectShownPlain(box, text);
    }
}

TEST_F(HostileText, TextPromptsShowMessageAndExplanationPlain) {
    for (const std::string& text : hostileTexts(bigPng(dir))) {
        QDialog dialog;
        buildTextPrompt(dialog, {.windowTitle = "Pawlane", .message = text, .explanation = text + "!",
                                 .placeholder = "", .prefill = "", .acceptButton = "OK", .cancelButton = "Cancel"});
        expectShownPlain(dialog, text);
        expectShownPlain(dialog, text + "!");
    }
}

TEST_F(HostileText, TheSignInStatusLineShowsServerMessagesPlain) {
    test::FakeAccount account;
    ManualClock clock;
    ManualMainQueue queue{clock};
    ThreadTasks tasks;
    LoginWindow presenter({account, queue, tasks, [](LoginWindow&) { return nullptr; }});
    LoginWindowQt window(presenter);
    for (const std::string& text : hostileTexts(bigPng(dir))) {
        window.setStatus(text, StatusTone::error);
        expectShownPlain(window, text);
    }
}

TEST_F(HostileText, MenuTitlesKeepEveryAmpersand) {
    struct Case {
        std::string title;
        QString shown;  // QMenu draws "&&" as one "&"
    };
    const Case cases[] = {{"Salt & Pepper", "Salt && Pepper"},
                          {"Tom & Jerry · Rex", "Tom && Jerry · Rex"},
                          {"&&", "&&&&"},
                          {"<b>Rex</b>", "<b>Rex</b>"},
                          {"Tom\tCtrl+Q", "Tom Ctrl+Q"},
                          {"Plain", "Plain"}};
    Menu menu;
    for (const Case& c : cases) {
        MenuEntry item;
        item.title = c.title;
        item.action = [] {};
        MenuEntry parent;
        parent.title = c.title;
        parent.submenu.push_back(item);
        menu.push_back(item);
        menu.push_back(parent);
    }
    QMenu rendered;
    fillMenu(rendered, menu);
    const QList<QAction*> actions = rendered.actions();
    ASSERT_EQ(actions.size(), qsizetype(std::size(cases) * 2));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(actions[qsizetype(2 * i)]->text(), cases[i].shown) << cases[i].title;
        ASSERT_NE(actions[qsizetype(2 * i + 1)]->menu(), nullptr);
        EXPECT_EQ(actions[qsizetype(2 * i + 1)]->menu()->title(), cases[i].shown) << cases[i].title;
        EXPECT_EQ(actions[qsizetype(2 * i + 1)]->menu()->actions().at(0)->text(), cases[i].shown);
    }
}

}  // namespace
}  // namespace pawlane
