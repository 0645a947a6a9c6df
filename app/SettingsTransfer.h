// Export and import of the program's settings: the main configuration file and every task file
// of the task folder in one zip archive ("OrvSave.zip"; the configuration first under its own
// name, then each task file as "Tasks\" + its name), and back. No widgets: the main window asks
// its questions and shows the reports.
//
// An import checks the whole archive before it changes anything: a damaged archive, an entry that
// is not a task file of the program, or a name that climbs out of its folder refuses the import
// and leaves the configuration and the task folder as they were. Task files are written under
// their file name alone into the task folder, each through a temporary name.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

inline constexpr const char *ExportArchiveName = "OrvSave.zip";
// The task files an export takes from the task folder (the folder itself only).
inline constexpr const char *ExportTaskMasks = "*.buj;*.rsj;*.vfj;*.cuj;*.dbj";

struct TExportResult
{
    QString Archive;    // the archive written
    int Count = 0;      // task files in it
    QStringList Failed; // task files that could not be added, with the reason
    QString Error;      // the archive could not be written (empty: written)
};

// Writes folder + "OrvSave.zip" anew from the configuration file and the task folder. The archive
// is put in place only when it was written whole; with Error set an earlier one stays as it was.
TExportResult ExportSettings(const QString &folder, const QString &iniName, const QString &taskFolder);

struct TImportResult
{
    int Count = 0;          // task files written into the task folder
    QString TaskFolder;     // where they went
    bool PrefsMissing = false; // the preferences were asked for and the first entry is no ".ini"
    bool PrefsImported = false; // the configuration file was replaced by the archive's
    QString Error;          // the reason nothing (or not all) was imported
};

// Reads an archive made by ExportSettings. With withPrefs the first entry replaces the
// configuration file, then reloadConfig is called and gives the task folder of the loaded
// settings (created when missing); without, the first entry is skipped and the tasks go to
// taskFolder.
TImportResult ImportSettings(const QString &archive, bool withPrefs, const QString &iniName,
                             const QString &taskFolder, const std::function<QString()> &reloadConfig);

// The file name an archive entry is written under in the task folder, empty when the entry is
// not one of the program's task files below "Tasks" (letter case ignored).
QString ImportedTaskName(const QString &entryName);
