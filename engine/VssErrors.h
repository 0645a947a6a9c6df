// Texts of the shadow-copy service's result codes and writer states, as the requester logs them.
#pragma once

#include "engine/VssApi.h"

#include <QString>

// The text of a result code; "<Unknown error code>" for a code without one.
QString VssErrorText(VssHResult Code);
// "Writer state : ..." for states 1 to 14, "Unknown constant: %d" otherwise.
QString VssWriterStateText(int State);
// A failed writer state (6 to 14).
inline bool IsFailedWriterState(int State) { return State >= 6 && State <= 14; }

#include "foundation/Exceptions.h"

#include <functional>

using TOutputString = std::function<void(const QString &)>;

// The service is not there ("Volume Shadow Copy could not be initialized on this system!").
class EVssError : public Exception
{
public:
    using Exception::Exception;
};

// A failed service call: the message is the call's name and the error text, Code its result.
class EOleError : public Exception
{
public:
    EOleError(const QString &Message, VssHResult ACode) : Exception(Message), Code(ACode) {}
    VssHResult Code;
};

// Every service call goes through this check: a failure is logged as "ERROR : COM call "%s"
// failed.", "- Returned HRESULT = $%.8x" and "- Error text: %s" (Log may be empty) and raised as
// EOleError with the message CallName + " (" + error text + ")".
void CheckCom(VssHResult Result, const QString &CallName, const TOutputString &Log);
