// Texts of the program body (start-up, command line, main configuration).
#pragma once

#include <QString>

namespace MainConsts {

QString rsFileNotFound();     // "File\r\n\"%s\"\r\nnot found!"
// A main configuration file that is cut short or damaged, and what became of it.
QString rsDamagedConfig();
QString rsDamagedConfigKept();
QString rsDamagedConfigNotKept();
// A portable start from a program folder that no drive maps, and where its logs go.
QString rsPortableWithoutDrive();
// An option file whose text cannot be read (NUL characters, bytes that are no UTF-8).
QString rsOptionFileUnreadable();
QString rsErrorsOnLastLogoff(); // "There were errors during backup on last logoff/shutdown:"
QString rsAutomaticBackupNr();  // "Automatic backup %u: "
QString rsSystemErrorBackup();  // "Due to a system error, the following backup could not be completed:"
QString rsCatchUpQuestion();    // "%s\r\nStart time: %s\r\nDo you want to catch up on this backup now?"
// The notification icon: the balloon's title, and the texts of a program that stays in the
// background or ends after its start-up backups.
QString rsOrvane();              // "Orvane"
QString rsCheckingPending();     // "is checking for pending backups!"
QString rsRemainsActive();       // "will remain active to perform scheduled backups!"
QString rsClosedNoPending();     // "is closed because there are no more pending backups this day!"
QString rsErrorStartingOrvane(); // "Error on starting Orvane: %s"
QString rsErrorShuttingDown();   // "Error on shutting down or logging off!\r\n%s"
QString rsErrorSuspending();     // "Error on suspending system!\r\n%s"
QString rsStartingProgram();    // "Starting Orvane"
QString rsStartingBatch();      // "Starting batch processing"
QString rsHandedOverWithoutWindow(); // "The task file \"%s\" was handed over, but this program runs without a window."
QString rsEditorAlreadyOpen();   // "The editor window is already opened for another task!"
// "is interrupting %s process to perform backups!\r\nThe %s will be continued automatically afterwards!"
QString rsInterruptingSession();
// The message of an option file that cannot be found: the program title line and the text.
QString OptionFileNotFoundText(const QString &fileName);
QString OptionFileUnreadableText(const QString &fileName);

} // namespace MainConsts
