// Text work behind the text and log viewer, free of widgets: decoding a file's bytes, splitting
// text into lines the way a string list does, the buffer search of the editor (forwards and
// backwards, whole words, case) and the line wrapping of printed pages.
#pragma once

#include <QByteArray>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <functional>

// The byte-order mark at the start of the bytes: 65001 (UTF-8), 1200 (UTF-16LE), 1201
// (UTF-16BE), or 0 for none; Length receives the mark's length in bytes.
int DetectByteOrderMark(const QByteArray &bytes, int *length = nullptr);

// Text of a file's bytes. CodePage > 0 decodes in that code page (a byte-order mark of that
// encoding is skipped); 0 decodes by the byte-order mark (UTF-8, UTF-16LE, UTF-16BE) and
// without one as UTF-8, the system's ANSI code page. NUL characters are dropped from the
// decoded text, never from the bytes: that would garble every UTF-16 file.
QString DecodeTextBytes(const QByteArray &bytes, int codePage);

// Lines of a text as a string list holds them: CR LF, a lone LF and a lone CR break a line;
// a line break at the very end does not open another line.
QStringList SplitTextLines(const QString &text);
// The bytes a string list saves: UTF-8 with a byte-order mark, each line followed by CR LF.
QByteArray EncodeLinesUtf8Bom(const QStringList &lines);

// Searches Text for What, starting from the selection [SelStart, SelStart + SelLength):
// downwards from the selection's end, upwards from its start (the hit must begin before it).
// Whole words: the characters around the hit are no letters, digits or underscores.
// Returns the position of the hit or -1.
int SearchBuffer(const QString &text, int selStart, int selLength, const QString &what, bool down, bool matchCase,
                 bool wholeWord);

// Wraps a line that is too wide for a printed page. Each output line is built from pieces of the
// rest up to and including the first blank, backslash or "}", taken while the output line still
// fits MaxWidth; when the first piece of an output line does not fit, or the rest has none of
// those characters, characters are taken one by one while they fit, but at least one. Every
// output line after the first begins with "* ". A line that fits comes back alone.
QStringList WrapPrintLine(const QString &line, const std::function<int(const QString &)> &width, int maxWidth);

// ---- print settings ----------------------------------------------------------------------------
// The record TPrinterSettings lives with the program settings; the viewer works on this plain
// copy of it (the font style as the stored integer: bold 1, italic 2, underline 4, strike-out 8).
struct TPrinterSettings;

struct TPrintLayout
{
    QString PrtName;
    QMargins Margins; // 0.1 mm
    int Feed = 0;
    QString FontName;
    int FontSize = 0;
    int FontStyle = 0;
    bool Landscape = false;
};
TPrintLayout PrintLayoutOf(const TPrinterSettings &settings);
void ApplyPrintLayout(const TPrintLayout &layout, TPrinterSettings &settings);
// A record with the defaults (printer settings of a program without a settings file).
const TPrinterSettings &DefaultPrinterSettings();

// The settings file LoadPrinterSettings and SavePrinterSettings last received (the viewer
// reads its view settings there); cleared when the program ends.
extern QString ViewerIniName;

// Fills a record with the defaults; Feed stays.
void InitPrinterSettings(TPrinterSettings &PrtSettings);
// Read only when both the file and the section are given.
void LoadPrinterSettings(const QString &IniName, const QString &Section, TPrinterSettings &PrtSettings);
void SavePrinterSettings(const QString &IniName, const QString &Section, const TPrinterSettings &PrtSettings);
