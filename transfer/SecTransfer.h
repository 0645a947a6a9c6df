// How a mail connection is secured: the setting that the task model stores and the mail
// component takes, without the component itself.
#pragma once

// No TLS, STARTTLS when offered, STARTTLS required, TLS from the start.
enum class TSecTransfer { Plain = 0, Explicit = 1, Required = 2, Implicit = 3 };
