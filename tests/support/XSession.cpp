/*
 * Runs a private X server and drives the programs shown on it. The constructor starts Xvfb and
 * learns its display number; the helpers and command-line tools are then started with that number
 * in DISPLAY. Window searches, input and titles go through xdotool, while frames, geometry and
 * tray icons are read from the text of other X tools. A screen dump is turned into a PNG by the
 * code here. The window manager and the tray are optional and have to be started before functions
 * that depend on them.
 */
#include "XSession.h"
#include "WaitUntil.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

namespace orvtest {

namespace {
// A title as an extended regular expression that matches it literally.
QString literal(const QString &text)
{
    QString out;
    for (QChar c : text) {
        // Window titles may contain pattern characters: "Copy (2)" becomes "Copy \(2\)", which
        // matches just that text.
        if (QStringLiteral(".[]()*+?{}|^$\\").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}
} // namespace

bool XServer::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// Leaves m_display empty if the server is missing, does not start or prints no number; startHelper
// refuses to run in that state.
XServer::XServer()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return;
    m_process.setProgram(xvfb);
    // -displayfd: the server picks a free display and writes its number to standard output
    m_process.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return;
    QByteArray out;
    waitUntil([&] {
        m_process.waitForReadyRead(100);
        out += m_process.readAllStandardOutput();
        // The newline marks the number as complete, so a first read of "1" from "12\n" is not
        // taken for the display. A server that exits ends the wait early.
        return out.contains('\n') || m_process.state() != QProcess::Running;
    }, 30000);
    bool ok = false;
    const int n = out.trimmed().toInt(&ok);
    if (ok)
        m_display = QStringLiteral(":%1").arg(n);
}

// Asks each running process to end and kills it if it has not done so within five seconds. A
// helper that was never started is a null pointer and is skipped.
XServer::~XServer()
{
    // the desktop's programs first, then the server they talk to
    for (std::unique_ptr<QProcess> *p : {&m_tray, &m_wm}) {
        if (!*p || (*p)->state() != QProcess::Running)
            continue;
        (*p)->terminate();
        if (!(*p)->waitForFinished(5000))
            (*p)->kill();
        (*p)->waitForFinished(5000);
    }
    if (m_process.state() == QProcess::Running) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Returns the trimmed output. A failed start, a timeout and a search without matches all give an
// empty string, because the exit code is not looked at.
QString XServer::xdotool(const QStringList &args) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(20000)) {
        // After the kill the process is waited for, so it is gone before the local object is
        // destroyed.
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Returns the id of the first visible match, or an empty string. Without exact, the title may be
// any part of the window's name.
QString XServer::window(const QString &title, bool exact) const
{
    const QString pattern = exact ? QLatin1Char('^') + literal(title) + QLatin1Char('$') : literal(title);
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
        .section(QLatin1Char('\n'), 0, 0);
}

QString XServer::waitForWindow(const QString &title, int timeoutMs, bool exact) const
{
    // Holds the result of the latest search, so it is empty when the time runs out. Each check
    // runs xdotool, so the call can last somewhat longer than timeoutMs.
    QString w;
    waitUntil([&] {
        w = window(title, exact);
        return !w.isEmpty();
    }, timeoutMs);
    return w;
}

bool XServer::waitForNoWindow(const QString &title, int timeoutMs, bool exact) const
{
    return waitUntil([&] { return window(title, exact).isEmpty(); }, timeoutMs);
}

// Sets the input focus directly, without needing a window manager; activate asks the window
// manager instead.
void XServer::focus(const QString &window) const
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

void XServer::keys(const QStringList &keys) const
{
    for (const QString &k : keys) {
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), k});
        // the program takes each key before the next (a key may open a window)
        QThread::msleep(300);
    }
}

void XServer::type(const QString &text) const
{
    // The delay is in milliseconds between keystrokes, and the pause afterwards gives the program
    // time to take in the last ones.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    QThread::msleep(200);
}

QStringList XServer::titles() const
{
    QStringList out;
    // The pattern "." matches any title with at least one character, so untitled windows are left
    // out.
    const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 QStringLiteral(".")});
    for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << xdotool({QStringLiteral("getwindowname"), id});
    return out;
}

// ---- a desktop ------------------------------------------------------------------------------

namespace {

// CRC-32 of PNG chunks and Adler-32 of the zlib stream around the image.
quint32 crc32Of(const QByteArray &data, quint32 crc = 0)
{
    static quint32 table[256] = {};
    // Filled on first use. Entry 1 serves as the mark because entry 0 is zero even in a finished
    // table.
    if (!table[1])
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    // Inverting here undoes the final inversion of an earlier result, so passing that result as
    // crc continues the checksum over further data.
    crc = ~crc;
    for (const char b : data)
        crc = table[(crc ^ quint8(b)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void appendBigEndian(QByteArray &out, quint32 v)
{
    // The highest byte goes first: 0x00000500 is written as 00 00 05 00.
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    // The length counts the data alone, while the checksum covers the type and the data.
    appendBigEndian(png, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    png += typed;
    appendBigEndian(png, crc32Of(typed));
}

// An XWD file of the whole screen (ZPixmap, 24 or 32 bits per pixel) as a PNG file (RGB, the
// image data in stored deflate blocks: larger than a compressed one, but needing no library).
QByteArray pngFromXwd(const QByteArray &data)
{
    // Makes sure the header fields read below lie inside the data; the last one, field 19, ends at
    // byte 80.
    if (data.size() < 100)
        return {};
    auto field = [&data](int i) { return qFromBigEndian<quint32>(data.constData() + 4 * i); };
    const quint32 headerSize = field(0), format = field(2), width = field(4), height = field(5);
    const quint32 byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12), ncolors = field(19);
    const quint32 redMask = field(14), greenMask = field(15), blueMask = field(16);
    // The pixels follow the header and the colour table of 12 bytes per entry. The sum is done in
    // 64 bits so that large header values do not wrap.
    const qint64 offset = qint64(headerSize) + qint64(ncolors) * 12;
    // An unsupported layout, an empty image or a dump cut short gives an empty result, which
    // screenshot reports as a failure.
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0
        || offset + qint64(bytesPerLine) * height > data.size())
        return {};
    // Counts the zero bits below a mask: 0x00FF0000 gives 16. A zero mask gives 0 instead of
    // looping forever.
    auto shiftOf = [](quint32 mask) {
        int n = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++n;
        }
        return n;
    };
    const int rs = shiftOf(redMask), gs = shiftOf(greenMask), bs = shiftOf(blueMask);
    const int bytes = int(bitsPerPixel / 8);
    QByteArray raw;
    // One filter byte and three colour bytes per pixel in each row: 1280 by 1024 needs 1024 * 3841
    // = 3933184 bytes.
    raw.reserve(qsizetype(height) * (1 + 3 * qsizetype(width)));
    for (quint32 y = 0; y < height; ++y) {
        raw.append(char(0)); // no filter
        // Rows are located by bytesPerLine and not by the width, since they may be padded.
        const uchar *line = reinterpret_cast<const uchar *>(data.constData() + offset + qint64(y) * bytesPerLine);
        for (quint32 x = 0; x < width; ++x) {
            const uchar *p = line + x * bytes;
            quint32 v = 0;
            // Puts the pixel together in the byte order of the dump: with order 0, the bytes 10 20
            // 30 00 (hex) become 0x00302010, and a red mask of 0x00FF0000 then yields 30.
            for (int b = 0; b < bytes; ++b)
                v |= quint32(p[b]) << (byteOrder == 0 ? 8 * b : 8 * (bytes - 1 - b));
            raw.append(char((v & redMask) >> rs)).append(char((v & greenMask) >> gs)).append(char((v & blueMask) >> bs));
        }
    }
    // The zlib header; read as one number, 0x7801 is a multiple of 31, as the format demands.
    QByteArray z("\x78\x01", 2);
    quint32 a = 1, b = 0;
    for (const char c : raw) {
        // Reduced at every byte, so neither sum can overflow however large the image is.
        a = (a + quint8(c)) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes because its length has 16 bits. 100000 bytes make
    // one block of 65535 and one of 34465, and only the last carries the final flag.
    for (qsizetype pos = 0; pos < raw.size(); pos += 65535) {
        const quint16 n = quint16(qMin<qsizetype>(65535, raw.size() - pos));
        z.append(char(pos + n >= raw.size() ? 1 : 0));
        // The length and then its complement, each with the low byte first, unlike the big-endian
        // numbers elsewhere in the PNG.
        z.append(char(n & 0xFF)).append(char(n >> 8)).append(char(~n & 0xFF)).append(char((~n >> 8) & 0xFF));
        z.append(raw.constData() + pos, n);
    }
    appendBigEndian(z, (b << 16) | a);
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    // Eight bits per channel and colour type 2 (RGB), followed by the standard compression and
    // filter methods and no interlacing.
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", z);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace

bool XServer::desktopAvailable()
{
    return available() && !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty();
}

QString XServer::run(const QString &program, const QStringList &args) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

bool XServer::startHelper(std::unique_ptr<QProcess> &process, const QString &program, const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (m_display.isEmpty() || exe.isEmpty())
        return false;
    // Replaces any earlier process object, which is why startTray ends a running tray before it
    // calls this.
    process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // the helpers keep to the test's own home and know no session bus
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Nobody reads the helper's output, so it is discarded instead of collecting in memory.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(exe, args);
    // Started does not mean ready; each caller waits for its own sign that the helper works.
    return process->waitForStarted(10000);
}

bool XServer::startWindowManager()
{
    if (!startHelper(m_wm, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}))
        return false;
    // openbox names itself on the root window once it manages the screen
    return waitUntil([&] {
        return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains(QStringLiteral("window id"));
    }, 30000);
}

bool XServer::startTray()
{
    // the panel shows once it owns the notification area of the screen; on a busy machine a
    // start that shows nothing is tried again
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_tray && m_tray->state() == QProcess::Running) {
            m_tray->kill();
            m_tray->waitForFinished(5000);
        }
        if (!startHelper(m_tray, QStringLiteral("trayer"),
                         {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                          QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                          QStringLiteral("--width"), QStringLiteral("160"), QStringLiteral("--heighttype"),
                          QStringLiteral("pixel"), QStringLiteral("--height"), QStringLiteral("32"),
                          QStringLiteral("--SetDockType"), QStringLiteral("true"), QStringLiteral("--transparent"),
                          QStringLiteral("false"), QStringLiteral("--tint"), QStringLiteral("0xd0d0d0")}))
            return false;
        // The wait also ends when the tray exits, so the window id is tested again afterwards to
        // tell success from an early exit.
        if (waitUntil([&] {
                m_trayWindow = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--class"), QStringLiteral("^trayer$")})
                                   .section(QLatin1Char('\n'), 0, 0);
                return !m_trayWindow.isEmpty() || m_tray->state() != QProcess::Running;
            }, 20000)
            && !m_trayWindow.isEmpty())
            return true;
    }
    return false;
}

void XServer::activate(const QString &window) const
{
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
}

QString XServer::activeWindow() const
{
    return xdotool({QStringLiteral("getactivewindow")});
}

QString XServer::windowName(const QString &window) const
{
    return xdotool({QStringLiteral("getwindowname"), window});
}

QRect XServer::geometry(const QString &window) const
{
    // xwininfo's absolute place (xdotool's counts a window manager's frame in twice)
    const QString out = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    auto value = [&out](const QString &key) {
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(key))
                return line.section(QLatin1Char(':'), 1).trimmed().toInt();
        // A key that is not in the output counts as 0.
        return 0;
    };
    // Without a width xwininfo has not described the window; the empty rectangle returned tells
    // closeButton so.
    if (!out.contains(QStringLiteral("Width:")))
        return {};
    return QRect(value(QStringLiteral("Absolute upper-left X")), value(QStringLiteral("Absolute upper-left Y")),
                 value(QStringLiteral("Width")), value(QStringLiteral("Height")));
}

QPoint XServer::closeButton(const QString &window) const
{
    const QRect r = geometry(window);
    const QMargins f = frameExtents(window);
    if (r.isEmpty() || f.top() <= 0)
        return {};
    // openbox puts the close button last in the title bar, at its right end
    return QPoint(r.right() + f.right() - 10, r.top() - f.top() / 2);
}

QMargins XServer::frameExtents(const QString &window) const
{
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
    const int eq = int(out.indexOf(QLatin1Char('=')));
    if (eq < 0)
        return {};
    const QStringList v = out.mid(eq + 1).split(QLatin1Char(','));
    if (v.size() != 4)
        return {};
    // QMargins takes left, top, right, bottom, so the middle values change places: "1, 1, 20, 5"
    // becomes QMargins(1, 20, 1, 5).
    return QMargins(v[0].trimmed().toInt(), v[2].trimmed().toInt(), v[1].trimmed().toInt(), v[3].trimmed().toInt());
}

QStringList XServer::trayIcons() const
{
    if (m_trayWindow.isEmpty())
        return {};
    // the embedded icons are the windows below the panel that belong to another program: lines
    // "0x600006 "Orvane": ("orvane" "Orvane")  22x30+0+0  +1257+993" of the tree, ids in hex
    const QString tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), m_trayWindow});
    QStringList icons;
    for (const QString &line : tree.split(QLatin1Char('\n'))) {
        // Only lines that start with an id and show a class pair count; the panel's own windows
        // are dropped by their class.
        const QString t = line.trimmed();
        if (!t.startsWith(QStringLiteral("0x")) || !t.contains(QStringLiteral(": (\""))
            || t.contains(QStringLiteral("\"trayer\")")))
            continue;
        bool ok = false;
        const qulonglong id = t.section(QLatin1Char(' '), 0, 0).toULongLong(&ok, 16);
        // Given in decimal, the form xdotool prints: 0x600006 becomes 6291462.
        if (ok)
            icons << QString::number(id);
    }
    return icons;
}

void XServer::mouseMove(const QPoint &screenPoint) const
{
    xdotool({QStringLiteral("mousemove"), QString::number(screenPoint.x()), QString::number(screenPoint.y())});
}

void XServer::click(const QPoint &screenPoint, int button) const
{
    mouseMove(screenPoint);
    // Lets the program notice the pointer's arrival before the button goes down.
    QThread::msleep(100);
    xdotool({QStringLiteral("click"), QString::number(button)});
    QThread::msleep(300);
}

QStringList XServer::windowsOfClass(const QString &cls) const
{
    // The class is used as a regular expression as it stands, without the escaping that titles
    // get.
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), cls})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool XServer::screenshot(const QString &pngFile) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    const QByteArray png = pngFromXwd(p.readAllStandardOutput());
    QFile f(pngFile);
    // The file is opened only after a successful conversion, so a failed one leaves an existing
    // file untouched. A short write counts as a failure.
    return !png.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(png) == png.size();
}

} // namespace orvtest
