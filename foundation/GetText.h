// Run-time translation of the program's texts.
//
// Texts are looked up in message catalogues "locale/<language>/LC_MESSAGES/<domain>.mo" below the
// catalogue folder (the program folder unless set otherwise); the built-in texts are English and
// stand whenever the language has no catalogue or a catalogue no translation. Lookups are safe
// from every thread; the language can change while the program runs.
//
// Text domains: the program's own texts (gtx) are looked up in the default domain and then in the
// domains added with AddDomainForResourceString, in the order they were added. dgtx looks in the
// named domain only (the shared dialogs use "dialogs").
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The program's own text domain.
inline constexpr const char *DefaultTextDomain = "default";

// Translates a text of the program's default text domain (and the added domains).
QString gtx(const char *msgid);
QString gtx(const QString &msgid);
// Translates a text of the named text domain (for example "dialogs").
QString dgtx(const char *domain, const char *msgid);
QString dgtx(const QString &domain, const QString &msgid);

// Adds a domain that gtx searches after the default domain (once; repeats are ignored).
void AddDomainForResourceString(const QString &domain);
QStringList ResourceStringDomains();

// The folder below which "locale" lies, as a host path. Empty (the default) means the folder of
// the running program.
void SetCatalogueFolder(const QString &hostFolder);
QString CatalogueFolder();

// Uses a language for all later translations ("de"; "" or a language without catalogues gives the
// built-in English texts). Catalogues are read when a domain is first asked for.
void UseLanguage(const QString &langCode);
QString GetCurrentLanguage();

// Retranslation of what is on screen after a language change. The form kit registers a hook that
// retranslates the application's forms; foundation knows no forms.
using TRetranslateHook = std::function<void()>;
// Returns an id for RemoveRetranslateHook.
int AddRetranslateHook(TRetranslateHook hook);
void RemoveRetranslateHook(int id);
// Calls every hook in the order added; a hook that raises is skipped and the others still run.
void RetranslateAll();
