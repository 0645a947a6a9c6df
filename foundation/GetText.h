// Run-time translation of the program's texts.
// Texts are looked up in the message catalogue of the current language; the built-in texts are English.
#pragma once

#include <QString>

// Translates a text of the program's default text domain.
QString gtx(const char *msgid);
// Translates a text of the named text domain (for example "dialogs").
QString dgtx(const char *domain, const char *msgid);
