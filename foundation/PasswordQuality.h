// Password quality: statistics of a password and the 0..99 quality the new-password dialog
// shows on its bar. Pure functions.
#pragma once

#include <QString>

struct TPasswordStats
{
    int Length = 0;
    int UpperCount = 0;
    int LowerCount = 0;
    int DigitCount = 0;
    int SymbolCount = 0;
    int MiddleCount = 0;      // digits and symbols neither first nor last
    int Requirements = 0;
    int LettersOnly = 0;
    int DigitsOnly = 0;
    int UniqueCount = 0;
    int RepeatCount = 0;
    long double RepeatPenalty = 0;
    int ConsecUpper = 0;
    int ConsecLower = 0;
    int ConsecDigits = 0;
    int ConsecSymbols = 0;
    int ConsecAny = 0;
    int SeqLetters = 0;
    int SeqDigits = 0;
    int SeqSymbols = 0;
    int SeqAny = 0;
    int ReqCount = 0;
};

// Statistics of the password with its blanks removed.
TPasswordStats AnalyzePassword(const QString &password);
// The score of the statistics, clamped to 0..500.
int PasswordScore(const TPasswordStats &stats);
// 0..99: 0 for a score of 0, 99 for 500.
int PasswordQuality(const QString &password);
