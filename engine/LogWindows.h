// The windows a run's log opens when a person is there: the running list of numbered errors,
// the message box when a log cannot be opened, and printing the finished log. The engine has no
// windows of its own: the program with windows registers its implementation at start, and
// without one (a test, a program without widgets) nothing is shown.
#pragma once

#include <QString>

struct TPrinterSettings;

class TLogWindows
{
public:
    virtual ~TLogWindows() = default;
    virtual void OpenErrorList(const QString &Title, const QString &Text) = 0;
    virtual void AddErrorListLine(const QString &Line) = 0;
    virtual void CloseErrorList() = 0;
    // Printer: the printer settings of the log's program.
    virtual void PrintFile(const QString &FileName, const TPrinterSettings &Printer) = 0;
    virtual void ErrorBox(const QString &Text) = 0;
};

// The windows every log uses where its hooks name none; null for none.
void SetLogWindows(TLogWindows *Windows);
TLogWindows *LogWindows();
