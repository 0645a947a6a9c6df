/*
 * Shortens texts by trial: each candidate is measured with the caller's width function, and
 * cutting stops once it fits or nothing more may go. File names lose leading folders, then the
 * drive, but never the name itself, so the result can still exceed the limit.
 */
#include "TextFit.h"

QString EllipsisText(const QString &text, const std::function<int(const QString &)> &width, int maxWidth)
{
    if (text.size() <= 3)
        return text;
    const QString dots = QStringLiteral("...");
    const QString shortForm = text.left(3) + dots;
    if (width(shortForm) >= maxWidth)
        return shortForm;
    if (width(text) <= maxWidth)
        return text;
    QString s = text;
    // Ends by three characters at the latest, because the short form was found narrower than the
    // limit above.
    while (s.size() > 3 && width(s + dots) > maxWidth)
        s.chop(1);
    return s + dots;
}

namespace {
// Drops the first folder of a relative folder path ("a\b\" -> "...\b\"; "...\b\" -> "...\").
void cutFirstDirectory(QString &dir)
{
    const bool root = dir.startsWith(QLatin1Char('\\'));
    if (root)
        dir.remove(0, 1);
    if (dir.startsWith(QLatin1String("...\\")))
        dir.remove(0, 4);
    const qsizetype p = dir.indexOf(QLatin1Char('\\'));
    if (p >= 0)
        dir = QStringLiteral("...\\") + dir.mid(p + 1);
    else
        dir.clear();
    if (root)
        dir.prepend(QLatin1Char('\\'));
}
} // namespace

QString MinimizeName(const QString &fileName, const std::function<int(const QString &)> &width, int maxWidth)
{
    const qsizetype sep = fileName.lastIndexOf(QLatin1Char('\\'));
    QString dir = fileName.left(sep + 1);
    const QString name = fileName.mid(sep + 1);
    QString drive;
    if (dir.size() >= 2 && dir.at(1) == QLatin1Char(':')) {
        drive = dir.left(2);
        dir.remove(0, 2);
    }
    QString result = fileName;
    // With a shrinking limit, C:\a\b\f.txt becomes C:\...\b\f.txt, C:\...\f.txt, ...\f.txt and
    // finally f.txt.
    while ((!dir.isEmpty() || !drive.isEmpty()) && width(result) > maxWidth) {
        // Once no named folder is left, the drive goes together with the leading backslash.
        if (dir == QLatin1String("\\...\\")) {
            drive.clear();
            dir = QStringLiteral("...\\");
        } else if (dir.isEmpty()) {
            drive.clear();
        } else {
            cutFirstDirectory(dir);
        }
        result = drive + dir + name;
    }
    return result;
}
