// The program's language: the start options "lang", "ini" and "portable", the language
// configuration file (section "Language", key "LangID"), the text domains, the language at start
// and the switch of language while the program runs. What they settle is kept in the program's
// context (CfgFileName, CurrentLangCode, LangInConfig).
#pragma once

#include <QString>
#include <QStringList>

struct TProgramContext;

// A two-letter language code; empty stands for the system default.
using TLangCodeString = QString;

// Text domain of the form kit (the class library of the programs).
inline constexpr const char *FormKitTextDomain = "FormKit";
// Text domain of the network library.
inline constexpr const char *NetLibTextDomain = "Indy10";
// Text domain of the utility modules.
inline constexpr const char *UnitsTextDomain = "Units";

// At program start, before any form exists: places the program's CfgFileName (CfgName, or
// the program's name + ".cfg", in SubDir; a relative SubDir lies below the user's application-data folder;
// the folder is not created), registers the domains for the program's texts and uses the start
// language of the process's command line.
void InitTranslation(TProgramContext &program, const QString &subDir, const QString &cfgName,
                     const QStringList &domains);

// Parses the arguments (without the program name), sets the program's CfgFileName and
// LangInConfig, and returns the "lang" value or the "LangID" stored in CfgFileName.
TLangCodeString ReadStartOptions(TProgramContext &program, const QStringList &arguments);
// ReadStartOptions, else the user's language; stored in the program's CurrentLangCode.
TLangCodeString GetStartLanguage(TProgramContext &program, const QStringList &arguments);
// The code of the user's default UI language (or default language when that is 0).
TLangCodeString GetUserLangCode();
// ISO 639-1 code of the primary language of a Windows language id; "en" for unknown ids.
TLangCodeString LangIdToCode(int langId);
// The program's CurrentLangCode := Code; with LangInConfig also stored in CfgFileName (a failed
// save raises).
void SaveLanguageCode(TProgramContext &program, const TLangCodeString &code);
// Saves the code, uses the language for all later translations and retranslates the forms.
void ChangeLanguage(TProgramContext &program, const TLangCodeString &code);
