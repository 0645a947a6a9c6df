// Translation of forms. A form is written with its texts in English and translated once when it
// is created (TranslateComponent with its text domain: "dialogs" for the shared dialogs, the
// program's default domain for the program's own windows). The form remembers the English texts,
// so that a language change retranslates it (RetranslateComponent). A text that the program has
// changed since it was translated (a label showing a file name) is left alone.
//
// Translated are the window title, tool tip, status tip and "what's this" text of every widget,
// the text of buttons, labels and actions, the title of group boxes and menus, the placeholder
// text of line edits and the tab texts of tab widgets.
//
// A form that sets texts in code handles QEvent::LanguageChange in changeEvent(): after a language
// change every top-level window first has its remembered texts retranslated and then receives
// that event (which Qt passes on to its children).
#pragma once

#include <QString>

class QObject;

void TranslateComponent(QObject *root, const QString &domain);
void TranslateComponent(QObject *root);
void RetranslateComponent(QObject *root);
// Excludes an object and everything below it from translation (controls that show user data).
void SetNoTranslate(QObject *object, bool on = true);

// Retranslates every top-level window of the application; a window that fails is skipped.
void RetranslateApplicationForms();
// Registers RetranslateApplicationForms with the translation run-time, so that ChangeLanguage
// reaches the windows (once; repeated calls do nothing).
void InstallFormRetranslation();
