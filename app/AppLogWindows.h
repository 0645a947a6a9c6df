// The log's windows in the program with widgets: the error list beside the progress window,
// the error box and printing through the kit in ui/. Each acts only on the GUI thread of a
// program with a QApplication; elsewhere nothing is shown.
#pragma once

#include "engine/LogWindows.h"

class TAppLogWindows : public TLogWindows
{
public:
    void OpenErrorList(const QString &Title, const QString &Text) override;
    void AddErrorListLine(const QString &Line) override;
    void CloseErrorList() override;
    void PrintFile(const QString &FileName, const TPrinterSettings &Printer) override;
    void ErrorBox(const QString &Text) override;

    // Registers one instance for every log of the program (engine/LogWindows.h).
    static void Install();
};
