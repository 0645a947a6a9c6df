/*
 * Hands out program messages through functions instead of constants, so gtx runs at each call and
 * a text follows the language in force then, not the one at load time. A text with %s or %u is a
 * bare pattern that its caller must fill, in the order of the placeholders. The two functions at
 * the end fill theirs through SafeFormat and return complete messages.
 */
#include "MainConsts.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"

namespace MainConsts {

QString rsFileNotFound() { return gtx("File\r\n\"%s\"\r\nnot found!"); }

QString rsDamagedConfig() { return gtx("The settings file \"%s\" is incomplete or damaged!"); }
QString rsDamagedConfigKept()
{
    return gtx("It was kept as \"%s\". The settings that could be read are used and saved anew.");
}
QString rsDamagedConfigNotKept()
{
    return gtx("It could not be kept aside (%s): no settings are saved over it.");
}
QString rsPortableWithoutDrive()
{
    // The two adjacent literals join into one string, so gtx gets a single text. The program
    // folder fills the first %s, the log folder the second.
    return gtx("The program folder \"%s\" lies on no drive: the portable start keeps its settings, tasks and logs "
               "where other starts do.\r\nThe logs are written to \"%s\".");
}
QString rsOptionFileUnreadable()
{
    return gtx("Option file\r\n\"%s\"\r\ncannot be read: its text is neither UTF-8 nor UTF-16 with a byte order mark!");
}

QString rsErrorsOnLastLogoff() { return gtx("There were errors during backup on last logoff/shutdown:"); }
// The only pattern here with %u: it takes an unsigned number, not a string.
QString rsAutomaticBackupNr() { return gtx("Automatic backup %u: "); }
QString rsSystemErrorBackup() { return gtx("Due to a system error, the following backup could not be completed:"); }
QString rsCatchUpQuestion() { return gtx("%s\r\nStart time: %s\r\nDo you want to catch up on this backup now?"); }

// Bypasses gtx, so the name is the same in every language. As balloon title it is the subject that
// the lower-case texts below continue.
QString rsOrvane() { return QStringLiteral("Orvane"); }
QString rsCheckingPending() { return gtx("is checking for pending backups!"); }
QString rsRemainsActive() { return gtx("will remain active to perform scheduled backups!"); }
QString rsClosedNoPending() { return gtx("is closed because there are no more pending backups this day!"); }

QString rsErrorStartingOrvane() { return gtx("Error on starting Orvane: %s"); }
QString rsErrorShuttingDown() { return gtx("Error on shutting down or logging off!\r\n%s"); }
QString rsErrorSuspending() { return gtx("Error on suspending system!\r\n%s"); }
QString rsStartingProgram() { return gtx("Starting Orvane"); }
QString rsStartingBatch() { return gtx("Starting batch processing"); }
QString rsHandedOverWithoutWindow()
{
    return gtx("The task file \"%s\" was handed over, but this program runs without a window.");
}
QString rsEditorAlreadyOpen() { return gtx("The editor window is already opened for another task!"); }
QString rsInterruptingSession()
{
    return gtx("is interrupting %s process to perform backups!\r\nThe %s will be continued automatically afterwards!");
}

QString OptionFileNotFoundText(const QString &fileName)
{
    // For "a.opt" this gives four lines: Orvane, File, "a.opt", not found!
    return QStringLiteral("Orvane\r\n") + SafeFormat(rsFileNotFound(), fileName);
}

QString OptionFileUnreadableText(const QString &fileName)
{
    return QStringLiteral("Orvane\r\n") + SafeFormat(rsOptionFileUnreadable(), fileName);
}

} // namespace MainConsts
