// The layer's standard dialogs on a Chinese desktop: the save dialog speaks the desktop's
// language and starts in the user's documents folder. Qt reads the locale once a process, so
// this program sets it before anything of Qt runs and holds this test alone.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/core/win_app.h"
#include "platform/ui/dialogs/file_dialog.h"

namespace {

using namespace ui;

// The save dialog shown now; null when none is.
QFileDialog* shown_save_dialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

TEST(DesktopLanguage, TheSaveDialogSpeaksTheDesktopsLanguageAndStartsInTheDocumentsFolder) {
    // A home whose documents folder has the name a Chinese desktop gives it.
    char pattern[] = "/tmp/qrx-language-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path home = pattern;
    const std::filesystem::path documents = home / u8"文档";
    std::filesystem::create_directories(home / ".config");
    std::filesystem::create_directory(documents);
    std::ofstream(home / ".config" / "user-dirs.dirs")
        << reinterpret_cast<const char*>(u8"XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("LANG", "zh_CN.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");

    int argc = 1;
    char name[] = "language_test";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    load_qt_translations();

    QStringList buttons;
    QString folder;
    QTimer looking;
    QObject::connect(&looking, &QTimer::timeout, [&] {
        QFileDialog* dialog = shown_save_dialog();
        if (dialog == nullptr) {
            return;
        }
        looking.stop();
        for (const QAbstractButton* button :
             dialog->findChild<QDialogButtonBox*>()->buttons()) {
            buttons << button->text();
        }
        folder = dialog->directory().absolutePath();
        dialog->reject();
    });
    looking.start(10);
    CFileDialog save(FALSE, "csv", "export.csv", OFN_OVERWRITEPROMPT, "CSV (*.csv)|*.csv||");
    EXPECT_EQ(save.DoModal(), IDCANCEL);

    ASSERT_EQ(buttons.size(), 2) << buttons.join(", ").toStdString();
    EXPECT_TRUE(buttons[0].contains(QStringLiteral("保存")) ||
                buttons[1].contains(QStringLiteral("保存")))
        << buttons.join(", ").toStdString();
    EXPECT_TRUE(buttons[0].contains(QStringLiteral("取消")) ||
                buttons[1].contains(QStringLiteral("取消")))
        << buttons.join(", ").toStdString();
    EXPECT_EQ(folder, QString::fromStdU16String(documents.u16string()));
    std::filesystem::remove_all(home);
}

}  // namespace
