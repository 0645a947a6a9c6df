// Screenshots of the starter's window, its shortcut dialog and its mail dialog in the light and
// the dark style, at the scale this run was started with (CTest runs it at 1.0 and at 1.5), into
// <build>/screenshots. Each shot also checks what a person needs to read and reach: every
// control inside its window, no caption cut off.
#include "starter/AppDlg.h"
#include "starter/ShortcutDlg.h"
#include "starter/StarterMailDlg.h"
#include "starter/StarterMain.h"

#include "platform/WinPath.h"
#include "ui/RadioGroup.h"
#include "ui/StyleUtils.h"

#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

QString scaleTag()
{
    const QString f = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1.0"));
    return f.contains(QLatin1Char('.')) ? f : f + QStringLiteral(".0");
}

// The accelerator letter of a caption ("&x"), 0 for none.
QChar mnemonic(const QString &text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;
    }
    return QChar();
}

// Visible controls lie inside their window, texts of buttons, check boxes and labels fit, and no
// two controls of a window share an accelerator.
void checkReadable(QWidget *window)
{
    const QRect inside = window->rect();
    QMap<QChar, QString> letters;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        QString text;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        else if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        const QChar m = mnemonic(text);
        if (m.isNull() || !w->isVisibleTo(window))
            continue;
        EXPECT_FALSE(letters.contains(m)) << window->objectName().toStdString() << ": \"" << text.toStdString()
                                          << "\" and \"" << letters.value(m).toStdString() << "\" share an accelerator";
        letters.insert(m, text);
    }
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(r)) << window->objectName().toStdString() << ": " << w->objectName().toStdString()
                                        << " lies outside the window";
        const QFontMetrics fm(w->font());
        auto fits = [&](const QString &text, int room) {
            QString t = text;
            t.remove(QLatin1Char('&'));
            EXPECT_LE(fm.horizontalAdvance(t), room)
                << window->objectName().toStdString() << ": \"" << t.toStdString() << "\" is cut off";
        };
        if (auto *b = qobject_cast<QPushButton *>(w))
            fits(b->text(), b->width() - 8);
        else if (auto *c = qobject_cast<QCheckBox *>(w))
            fits(c->text(), c->width() - 20);
        else if (auto *rb = qobject_cast<QRadioButton *>(w))
            fits(rb->text(), rb->width() - 20);
        else if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap() && l->textFormat() != Qt::RichText)
            if (!l->text().isEmpty() && l->objectName() != QLatin1String("laPath"))
                fits(l->text(), l->width());
    }
}

void shoot(QWidget *w, const QString &name)
{
    checkReadable(w);
    const QString path = ModalDriver::screenshotDir() + QLatin1Char('/') + name + QLatin1Char('-') + scaleTag()
                         + QStringLiteral(".png");
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
}

class StarterShots : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(QLatin1String(GetParam()) == QLatin1String("dark"));
        QDir().mkpath(dir.file(QStringLiteral("cfg")));
        const QString cfg = win::fromHostPath(dir.file(QStringLiteral("cfg"))) + QLatin1Char('\\');
        paths.AppPath = paths.SettingsFolder = paths.JobDir = cfg;
        paths.IniName = cfg + QStringLiteral("OrvStarter.ini");
        paths.OrvSettingsFile = cfg + QStringLiteral("orvane.ini");
        paths.LogName = cfg + QStringLiteral("OrvStarter.log");
        auto g = std::make_unique<TTaskProperties>(QStringLiteral("Nightly backups"));
        g->User = QStringLiteral("OFFICE\\backup");
        g->Pwd = QStringLiteral("pw");
        g->PwdPrompt = false;
        g->ParProc = true;
        g->StartDelay = 30;
        g->AddTask(QStringLiteral("C:\\Users\\me\\Documents\\orvane\\Documents.buj"), true);
        g->AddTask(QStringLiteral("C:\\Users\\me\\Documents\\orvane\\Pictures and videos.buj"), false);
        g->AddTask(QStringLiteral("D:\\Projects\\Source code.buj"), true);
        g->AltLogDir = QStringLiteral("D:\\Logs\\Backups");
        settings.Groups.push_back(std::move(g));
        settings.Groups.push_back(std::make_unique<TTaskProperties>(QStringLiteral("Week end")));
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        ApplyDarkStyle(false);
    }
    QString tag() const { return QLatin1String(GetParam()); }

    orvtest::TempDir dir;
    TStarterPaths paths;
    TStarterRun run;
    TStarterSettings settings;
};

} // namespace

TEST_P(StarterShots, MainWindowAndDialogs)
{
    TMainForm form(settings, paths, run);
    form.TaskIndex = 0;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    shoot(&form, QStringLiteral("starter-main-") + tag());
    form.resize(form.width() + 200, form.height() + 120);
    QApplication::processEvents();
    shoot(&form, QStringLiteral("starter-main-wide-") + tag());

    ModalDriver d;
    d.step([this](QWidget *w) {
        auto *dlg = static_cast<TShortcutDialog *>(w);
        dlg->rgAction->Item(5)->click();
        shoot(w, QStringLiteral("starter-shortcut-") + tag());
        w->close();
    });
    form.bbDesktopClick();
    EXPECT_TRUE(d.done());

    ModalDriver m;
    m.step([this](QWidget *w) {
        auto *dlg = static_cast<TStarterMailDialog *>(w);
        dlg->cbSmtp->setEditText(QStringLiteral("smtp.example.org"));
        dlg->lbRecipients->addItem(QStringLiteral("admin@example.org"));
        shoot(w, QStringLiteral("starter-mail-") + tag());
        w->close();
    });
    form.MailBtnClick();
    EXPECT_TRUE(m.done());

    ModalDriver a;
    a.step([this](QWidget *w) {
        auto *dlg = static_cast<TAppDialog *>(w);
        dlg->edFileManager->setText(QStringLiteral("C:\\Program Files\\Files\\files.exe"));
        dlg->cbApplication->setEditText(QStringLiteral("\"C:\\Windows\\notepad.exe\" C:\\Logs\\backup.log"));
        shoot(w, QStringLiteral("starter-app-") + tag());
        w->close();
    });
    form.bbStartAppClick();
    EXPECT_TRUE(a.done());
    form.close();
}

INSTANTIATE_TEST_SUITE_P(Styles, StarterShots, ::testing::Values("light", "dark"));
