// Screenshots of the character table, the placeholder picker, the end screen of the progress
// window and the glyphs and indicators of the kit in the light and the dark style, each with
// the checks that tell whether a person can read and reach what is shown.
// The PNGs go into a temporary folder of the test; set ORV_KEEP_SCREENSHOTS to keep it (its
// path is printed) for a look.
#include "support/gui/ModalDriver.h"
#include "ui/CharTableDlg.h"
#include "ui/InputTextDlg.h"
#include "ui/PlaceholderDlg.h"
#include "foundation/ProgressCommands.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"
#include "ui/ProgressWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <iostream>
#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

// Each tag chooses the style in useStyle and also goes into the file names, so the pictures of the
// two styles do not overwrite each other.
const QStringList kStyles{QStringLiteral("light"), QStringLiteral("dark")};

// The ASSERT needs a function that returns void, and it leaves only this helper: on a failure the
// calling test goes on in the wrong style, with the failure recorded.
void useStyle(const QString &tag)
{
    SetDarkStyleName(DarkStyleName);
    ApplyDarkStyle(tag == QLatin1String("dark"));
    ASSERT_EQ(StyleIsActive(), tag == QLatin1String("dark"));
}

QString shotPath(const QString &name)
{
    // Removed when the test program ends, unless ORV_KEEP_SCREENSHOTS asks to keep it.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvshots-XXXXXX"));
    // A static set by a lambda runs once, at the first picture, so the path is printed once and
    // the folder's fate is settled before anything is saved. The variable only has to be set; its
    // value does not matter.
    static const bool keep = [] {
        const bool k = qEnvironmentVariableIsSet("ORV_KEEP_SCREENSHOTS");
        dir.setAutoRemove(!k);
        if (k)
            std::cout << "screenshots in " << dir.path().toStdString() << std::endl;
        return k;
    }();
    (void)keep;
    return dir.path() + QLatin1Char('/') + name;
}

void shoot(QWidget *w, const QString &name)
{
    const QString path = shotPath(name);
    // grab() also works for a window that is not on the screen. A failed save is recorded but does
    // not stop the test.
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
}

// Contrast ratio of two colours (1 to 21) by their relative luminance.
double luminance(const QColor &c)
{
    // Undoes the gamma curve of sRGB, because luminance adds up light and not stored values: a
    // short straight line for the darkest values, a power curve above.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so white gives 1 and black gives 0.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // The order of the colours does not matter. White on black gives 1.05 / 0.05 = 21, equal
    // colours give 1, and the 0.05 keeps the divisor from being zero for black.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The mean colour of the visible pixels of an image, weighted by their opacity.
QColor meanColor(const QImage &image)
{
    // This format keeps the colours unmultiplied. In a premultiplied one the weighting below would
    // apply the opacity a second time.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    double r = 0, g = 0, b = 0, w = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const double a = qAlpha(p) / 255.0;
            r += a * qRed(p);
            g += a * qGreen(p);
            b += a * qBlue(p);
            w += a;
        }
    // Dividing by the summed opacity keeps empty areas out: one opaque pixel with red 200 beside a
    // fully transparent one gives 200, not 100. An image with nothing visible gives an invalid
    // colour instead of a division by zero.
    return w > 0 ? QColor(int(r / w), int(g / w), int(b / w)) : QColor();
}

// The strongest contrast of any pixel of a rectangle of an image against a colour.
double strongestContrast(const QImage &image, const QRect &rect, const QColor &against)
{
    // Starts at 1, the lowest ratio there is, which is also the result for an empty rectangle. The
    // rectangle must lie inside the image, so callers clip it first.
    double best = 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            best = qMax(best, contrast(image.pixelColor(x, y), against));
    return best;
}

double glyphContrast(const QAbstractButton *b)
{
    // Renders the icon alone, not the button, so only the strokes of the glyph enter the mean and
    // the button's face does not.
    const QImage img = b->icon().pixmap(b->iconSize()).toImage();
    // The application's palette: a hidden window takes up a new one only when it shows again.
    return contrast(meanColor(img), QApplication::palette().color(QPalette::Button));
}

// An engine that ignores the window's commands.
struct QuietEngine : TProgressCommands
{
    void PauseJob(bool) override {}
    void CancelJob(bool) override {}
    void MinimizeJob(bool) override {}
    void StopWaiting() override {}
    // Its handle is what the progress window gets. The tests declare the engine before the window,
    // so the receiver is still there while the window is destroyed.
    TProgressCommandReceiver receiver{this};
};

} // namespace

TEST(KitShots, CharacterTableShowsAllColumnsAndTheCodePage1252Characters)
{
    // Below 0x80 and from 0xA0 up, codes equal the Unicode values. The range from 0x80 to 0x9F is
    // where code page 1252 has characters of its own, so most of the samples come from there.
    EXPECT_EQ(CharTableChar(0x41), QChar(u'A'));
    EXPECT_EQ(CharTableChar(0x80), QChar(u'€'));
    EXPECT_EQ(CharTableChar(0x82), QChar(u'‚'));
    EXPECT_EQ(CharTableChar(0x84), QChar(u'„'));
    EXPECT_EQ(CharTableChar(0x85), QChar(u'…'));
    EXPECT_EQ(CharTableChar(0x96), QChar(u'–'));
    EXPECT_EQ(CharTableChar(0x97), QChar(u'—'));
    EXPECT_EQ(CharTableChar(0x9F), QChar(u'Ÿ'));
    EXPECT_EQ(CharTableChar(0xE9), QChar(u'é'));
    // Control codes, and the five places between 0x80 and 0x9F that code page 1252 leaves
    // unassigned, give a null character.
    for (int empty : {0x00, 0x1F, 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_TRUE(CharTableChar(empty).isNull()) << std::hex << empty;

    for (const QString &tag : kStyles) {
        useStyle(tag);
        ModalDriver d;
        // Steps are queued before the dialog opens, because ShowCharTable does not return until it
        // is closed. The checks in here run while it is open.
        d.step([&](QWidget *w) {
            auto *dlg = static_cast<TCharTableDialog *>(w);
            QTableWidget *g = dlg->CharGrid;
            dlg->SelectHex(QStringLiteral("80"));
            // 17 x 17 cells of 20 x 20 pixels, every column and row inside the view.
            EXPECT_EQ(g->horizontalHeader()->height(), 20);
            EXPECT_EQ(g->verticalHeader()->width(), 20);
            for (int i = 0; i < 16; ++i) {
                EXPECT_EQ(g->columnWidth(i), 20) << i;
                EXPECT_EQ(g->rowHeight(i), 20) << i;
            }
            // The view must be exactly 320 pixels each way, headers not counted: any less would
            // cut off the last column or row, or bring up a scroll bar.
            EXPECT_EQ(g->viewport()->width(), 16 * 20);
            EXPECT_EQ(g->viewport()->height(), 16 * 20);
            const QRect last = g->visualRect(g->model()->index(15, 15));
            EXPECT_TRUE(g->viewport()->rect().contains(last)) << last.x() << "," << last.y();
            EXPECT_EQ(g->horizontalScrollBar()->maximum(), 0);
            EXPECT_EQ(g->verticalScrollBar()->maximum(), 0);
            // The row is the high hex digit and the column the low one: row 8, column 0 is 0x80,
            // and row 9, column 7 is 0x97.
            EXPECT_EQ(g->item(8, 0)->text(), QStringLiteral("€"));
            EXPECT_EQ(g->item(9, 7)->text(), QStringLiteral("—"));
            // A click on the last column reaches it.
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, last.center());
            // Row 15, column 15: 15 * 16 + 15 = 255.
            EXPECT_EQ(dlg->SelectedCode(), 0xFF);
            // Moves the selection away from the clicked cell, so the return value checked below
            // must come from this call.
            dlg->SelectHex(QStringLiteral("85"));
            shoot(w, QStringLiteral("chartable-%1.png").arg(tag));
        });
        d.key(Qt::Key_Return);
        EXPECT_EQ(ShowCharTable(CenterScreenPos, QString()), 0x85) << tag.toStdString();
        // Makes sure that every queued step really ran; otherwise the checks inside them could be
        // missed without a failure.
        EXPECT_TRUE(d.done());
    }
    // The style belongs to the whole application and the loop ends with the dark one, so it is set
    // back for the tests that follow.
    ApplyDarkStyle(false);

    // The text input appends the character the table shows.
    ModalDriver d;
    // This click opens the table from the input window. The next step works on the table, and the
    // last one is back at the input window once the table has closed.
    d.step([](QWidget *w) { w->findChild<QAbstractButton *>(QStringLiteral("CharTabBtn"))->click(); });
    d.stepNew([](QWidget *table) {
        static_cast<TCharTableDialog *>(table)->SelectHex(QStringLiteral("80"));
        table->findChild<QAbstractButton *>(QStringLiteral("SelectBtn"))->click();
    });
    d.step([](QWidget *w) { w->findChild<QAbstractButton *>(QStringLiteral("OKBtn"))->click(); });
    // The variable is both input and result: the chosen character is put behind the text already
    // there, trailing space included.
    QString text = QStringLiteral("100 ");
    EXPECT_TRUE(InputText(CenterScreenPos, QStringLiteral("Amount"), QString(), true, text));
    EXPECT_EQ(text, QStringLiteral("100 €"));
    EXPECT_TRUE(d.done());
}

TEST(KitShots, PlaceholderItemsShowTheirWholeTextInsideTheGroup)
{
    for (const QString &tag : kStyles) {
        useStyle(tag);
        ModalDriver d;
        d.step([&](QWidget *w) {
            auto *dlg = static_cast<TPlaceHolderDialog *>(w);
            // The values of TPhPage double as the tab indexes, so one counter serves to select the
            // item and to show the page.
            for (int n = Ord(TPhPage::DateTime); n <= Ord(TPhPage::Portable); ++n) {
                const auto p = static_cast<TPhPage>(n);
                dlg->SelectItem(p, p == TPhPage::PostExec || p == TPhPage::PreExec ? 1 : 0);
                dlg->pcPlaceholder->setCurrentIndex(n);
                // Lets the page be shown and laid out first; its sizes and positions could be out
                // of date without this.
                QApplication::processEvents();
                const TPlaceHolderDialog::TPage &page = dlg->Page(p);
                const QRect inside = page.Group->contentsRect();
                for (QAbstractButton *b : page.Buttons->buttons()) {
                    // The size hint is the width the whole caption needs, so a narrower button
                    // would cut its text.
                    EXPECT_GE(b->width(), b->sizeHint().width()) << n << " " << b->text().toStdString();
                    EXPECT_TRUE(inside.contains(b->geometry())) << n << " " << b->text().toStdString();
                }
                // The first item stands below the caption and the frame's top line.
                EXPECT_GE(page.Buttons->button(0)->y(), inside.top()) << n;
                EXPECT_LE(page.Group->geometry().right(), page.Sheet->width()) << n;
            }
            dlg->SelectItem(TPhPage::DateTime, 2);
            dlg->pcPlaceholder->setCurrentIndex(Ord(TPhPage::DateTime));
            QApplication::processEvents();
            shoot(w, QStringLiteral("placeholder-date-%1.png").arg(tag));
            // The cycle field stands beside an alternating item and overlaps no item.
            dlg->SelectItem(TPhPage::DateTime, 12); // "Other": the time page
            // The choice made here decides what the dialog returns at the end; the selections in
            // the loop above only serve the measurements.
            dlg->SelectItem(TPhPage::Time, 5);      // alternating months
            QApplication::processEvents();
            const QAbstractButton *months = dlg->Page(TPhPage::Time).Buttons->button(5);
            EXPECT_TRUE(dlg->reCycle->isVisible());
            EXPECT_GT(dlg->reCycle->x(), months->geometry().right());
            // One pixel of tolerance, because the centres of an odd and an even height cannot meet
            // exactly.
            EXPECT_LE(qAbs(dlg->reCycle->geometry().center().y() - months->geometry().center().y()), 1);
            EXPECT_LE(dlg->reCycle->geometry().right(), dlg->Page(TPhPage::Time).Group->contentsRect().right());
            shoot(w, QStringLiteral("placeholder-time-%1.png").arg(tag));
            dlg->findChild<QAbstractButton *>(QStringLiteral("OKBtn"))->click();
        });
        // The result is the alternating-months item with its cycle. The test never sets the cycle,
        // so the 2 is what the field holds on its own.
        EXPECT_EQ(ShowPlaceholderDialog(CenterScreenPos, TPhType::Time), QStringLiteral("%m#2%")) << tag.toStdString();
        EXPECT_TRUE(d.done());
    }
    ApplyDarkStyle(false);
}

TEST(KitShots, EndOfRunLinesAndButtonGlyphsAreReadableInBothStyles)
{
    for (const QString &tag : kStyles) {
        useStyle(tag);
        QuietEngine engine;
        TProgressCommandReceiver &receiver = engine.receiver;
        TProgressWindow win;
        win.ShowProgress(receiver.Handle(), QStringLiteral("Documents"), QStringLiteral("Destination"),
                         QStringLiteral("D:\\Backup\\Documents"), TProgressOptions{TProgressOption::Backup, TProgressOption::Pause, TProgressOption::Minimize}, 0,
                         0, false);
        win.WriteStatus(1, QStringLiteral("12 files to copy"));
        // Fires the update timer by hand, so the status written above is shown without waiting for
        // real time to pass.
        win.tmUpdate->Fire();
        const QColor window = win.palette().color(QPalette::Window);
        // Text is held to a ratio of 4.5, the glyphs below to 3.
        EXPECT_GE(contrast(win.StatusLabel1->palette().color(QPalette::WindowText), window), 4.5);
        for (QAbstractButton *b : {static_cast<QAbstractButton *>(win.MinimizeBtn),
                                   static_cast<QAbstractButton *>(win.PauseBtn)})
            EXPECT_GE(glyphContrast(b), 3.0) << tag.toStdString() << " " << b->objectName().toStdString();
        shoot(&win, QStringLiteral("progress-running-%1.png").arg(tag));

        // The caller's colours of the end lines: maroon and a dark blue ($503000).
        const TColor colours[] = {clMaroon, TColor(0x503000)};
        // Both colours are dark: the second is blue 50, green 30 and no red. They read well on a
        // light window, but on a dark one they have to be adapted to reach the ratio.
        for (TColor colour : colours) {
            // ShowStatus calls this hook while the end screen waits, which is the moment to look
            // at the lines. It must be set before that call, and the click at its end lets the
            // wait finish.
            win.Sleep = [&](int) {
                for (QLabel *l : {win.StatusLabel1, win.StatusLabel2}) {
                    const QColor c = l->palette().color(QPalette::WindowText);
                    EXPECT_GE(contrast(c, window), 4.5) << tag.toStdString() << " " << std::hex << colour;
                    // Only the light style must keep the exact colour; under the dark one it may
                    // change as long as the contrast holds.
                    if (tag == QLatin1String("light")) {
                        EXPECT_EQ(QColorToColor(c), colour); // the caller's colour as it is
                    }
                }
                // One picture for each style is enough, so the second colour is only measured.
                if (colour == clMaroon)
                    shoot(&win, QStringLiteral("progress-end-%1.png").arg(tag));
                win.Button->click();
            };
            // Starts a fresh run for each colour, since the one before was ended by the click.
            win.ShowProgress(receiver.Handle(), QStringLiteral("Documents"), QStringLiteral("Destination"),
                             QStringLiteral("D:\\Backup\\Documents"), TProgressOptions{TProgressOption::Backup}, 0, 0, false);
            // Comes back only after the hook has clicked the button, so the labels checked after
            // the loop are those of the reset window.
            win.ShowStatus(TResultStatus::Warning, QStringLiteral("Finished with warnings"), QStringLiteral("12 files copied"),
                           QStringLiteral("1 file skipped"), colour, 0);
        }
        // A reset gives the lines the style's text colour back.
        EXPECT_EQ(win.StatusLabel1->palette().color(QPalette::WindowText),
                  win.palette().color(QPalette::WindowText));
    }
    ApplyDarkStyle(false);
}

TEST(KitShots, GlyphsFollowAStyleSwitchAndTheCloseCrossStaysVisible)
{
    // A window made under the light style keeps readable glyphs after the switch.
    ApplyDarkStyle(false);
    QuietEngine engine;
    TProgressWindow win;
    win.ShowProgress(engine.receiver.Handle(), QStringLiteral("Documents"), QStringLiteral("Destination"), QString(),
                     TProgressOptions{TProgressOption::Backup, TProgressOption::Pause, TProgressOption::Minimize}, 0, -1, false); // hidden; sets the glyphs
    // The window is not made again or shown in between, so its glyphs have to change with the
    // style alone.
    useStyle(QStringLiteral("dark"));
    EXPECT_GE(glyphContrast(win.PauseBtn), 3.0);
    EXPECT_GE(glyphContrast(win.MinimizeBtn), 3.0);
    // The way back is checked too: glyphs made for the dark style must not stay behind on the
    // light one.
    ApplyDarkStyle(false);
    EXPECT_GE(glyphContrast(win.PauseBtn), 3.0);
    win.Terminate();

    for (const QString &tag : kStyles) {
        useStyle(tag);
        ModalDriver d;
        d.step([&](QWidget *w) {
            auto *close = w->findChild<QAbstractButton *>(QStringLiteral("btClose"));
            // Leaves this step before the null pointer would be used.
            ASSERT_TRUE(close);
            EXPECT_GE(glyphContrast(close), 3.0) << tag.toStdString();
            shoot(w, QStringLiteral("message-close-%1.png").arg(tag));
            // Closes the box, so that ShowMessageBox returns and the loop can go on to the next
            // style.
            close->click();
        });
        ShowMessageBox(CenterScreenPos, QStringLiteral("The backup has been completed."), 0, TMsgDialogType::Information, TMsgDlgBtn::Yes,
                       TDefaultMonitor::Primary);
        EXPECT_TRUE(d.done());
    }
    ApplyDarkStyle(false);
}

TEST(KitShots, UncheckedIndicatorsStandOutInBothStyles)
{
    for (const QString &tag : kStyles) {
        useStyle(tag);
        QWidget host;
        // Fills the host with its window colour, the colour the outlines are measured against.
        host.setAutoFillBackground(true);
        host.resize(220, 60);
        auto *check = new QCheckBox(QStringLiteral("Repeat"), &host);
        check->setGeometry(10, 8, 120, 20);
        auto *radio = new QRadioButton(QStringLiteral("None"), &host);
        radio->setGeometry(10, 32, 120, 20);
        // Only for the picture: the ticked box is not measured, as its mark would stand out even
        // if the outline did not.
        auto *checked = new QCheckBox(QStringLiteral("Ticked"), &host);
        checked->setGeometry(130, 8, 80, 20);
        checked->setChecked(true);
        host.show();
        const QImage img = host.grab().toImage();
        const QColor window = host.palette().color(QPalette::Window);
        for (QAbstractButton *b : {static_cast<QAbstractButton *>(check), static_cast<QAbstractButton *>(radio)}) {
            QStyleOptionButton opt;
            // Takes over the button's size, state and palette, so the style works out the place of
            // the indicator for this very button.
            opt.initFrom(b);
            const bool isCheck = qobject_cast<QCheckBox *>(b) != nullptr;
            // Only the indicator is measured. With the whole button the dark letters of the
            // caption would meet the limit even where the outline could not be seen.
            const QRect r = b->style()->subElementRect(isCheck ? QStyle::SE_CheckBoxIndicator
                                                               : QStyle::SE_RadioButtonIndicator,
                                                       &opt, b);
            // The rectangle is relative to the button, so it is moved by the button's place on the
            // host and clipped to the picture, which keeps the pixel loop inside the image.
            const QRect onHost = r.translated(b->pos()).intersected(img.rect());
            // The light style keeps its own soft grey outline (about 1.7); under the dark style
            // an outline that vanished stayed near 1.
            EXPECT_GE(strongestContrast(img, onHost, window), tag == QLatin1String("dark") ? 3.0 : 1.5)
                << tag.toStdString() << " " << b->text().toStdString();
        }
        shoot(&host, QStringLiteral("indicators-%1.png").arg(tag));
    }
    ApplyDarkStyle(false);
}
