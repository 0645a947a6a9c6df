// Screenshots of the task window (empty, with entries, with a grey entry of a drive that is not
// there) in the light and the dark style, at the scale this run was started with (CTest runs it
// at 1.0 and at 1.5), into <build>/screenshots. Each shot also checks that every control lies
// inside the window, that no caption is cut off and that no two controls share an accelerator.
#include "tasks/ui/BackupForm.h"

#include "platform/WinDrives.h"
#include "ui/StyleUtils.h"
#include "ui/Timer.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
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

class TaskWindowShots : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(QLatin1String(GetParam()) == QLatin1String("dark"));
        drives.setType('E', win::DriveRemovable);
        drives.setLabel('E', QStringLiteral("STICK"));
        for (const char *f : {"C:\\Users\\me\\Documents\\Letters\\a.txt", "C:\\Users\\me\\Pictures\\p.jpg",
                              "C:\\Users\\me\\Pictures\\q.jpg", "E:\\Projects\\src\\main.cpp"})
            drives.write(QLatin1String(f), "some bytes");
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        ApplyDarkStyle(false);
    }
    QString tag() const { return QLatin1String(GetParam()); }

    orvtest::TempDrives drives{{"C", "E"}};
};

} // namespace

TEST_P(TaskWindowShots, EmptyWithEntriesAndGrey)
{
    TBackupForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    shoot(&form, QStringLiteral("taskwindow-empty-") + tag());

    form.BuZiel->setEditText(QStringLiteral("D:\\Backups\\%taskname%"));
    form.Editor.AddSourceFolder(QStringLiteral("C:\\Users\\me\\Documents"), false);
    form.Editor.AddSourceFiles({QStringLiteral("C:\\Users\\me\\Pictures\\p.jpg"),
                                QStringLiteral("C:\\Users\\me\\Pictures\\q.jpg")});
    form.Editor.AddSourceFolder(QStringLiteral("E:\\Projects"), false);
    form.FillSourceList();
    QApplication::processEvents();
    shoot(&form, QStringLiteral("taskwindow-entries-") + tag());

    drives.setMediumPresent('E', false);
    form.tmDevices->Fire();
    QApplication::processEvents();
    shoot(&form, QStringLiteral("taskwindow-grey-") + tag());

    form.pcMain->setCurrentWidget(form.tsSettings);
    QApplication::processEvents();
    shoot(&form, QStringLiteral("taskwindow-settings-") + tag());
    form.Editor.SetEditStatus(esSaved);
    form.close();
}

INSTANTIATE_TEST_SUITE_P(Styles, TaskWindowShots, ::testing::Values("light", "dark"));
