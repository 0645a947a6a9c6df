/*
 * Forwards the log's requests for windows and printing to the functions of the user interface, and
 * drops them silently when widgets cannot be used.
 */
#include "AppLogWindows.h"

#include "foundation/ProgramSettings.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "ui/ShowStringList.h"

#include <QApplication>
#include <QThread>

namespace {

bool hasWidgets()
{
    // Without an application object the cast gives null and the second test is skipped, so
    // instance() is not dereferenced. Qt widgets may be used only on the application's own thread.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr
           && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

void TAppLogWindows::OpenErrorList(const QString &Title, const QString &Text)
{
    if (hasWidgets())
        ShowStringListPos(TStatusListPos::TopRight, Title, Text);
}

void TAppLogWindows::AddErrorListLine(const QString &Line)
{
    if (hasWidgets())
        AddStringListItem(Line);
}

void TAppLogWindows::CloseErrorList()
{
    if (hasWidgets())
        CloseStringList();
}

void TAppLogWindows::PrintFile(const QString &FileName, const TPrinterSettings &Printer)
{
    if (hasWidgets())
        PrintTextFile(FileName, Printer, 0);
}

void TAppLogWindows::ErrorBox(const QString &Text)
{
    if (hasWidgets())
        ErrorDialog(Text, 0);
}

void TAppLogWindows::Install()
{
    // The static object lives until the program ends, so the registered pointer stays valid, and
    // repeated calls register the same object.
    static TAppLogWindows windows;
    SetLogWindows(&windows);
}
