// How a mail connection is secured: the setting that the task model stores and the mail
// component takes, without the component itself.
#pragma once

// No TLS, STARTTLS when offered, STARTTLS required, TLS from the start.
enum TSecTransfer { stNone, stExplicit, stRequired, stImplicit };
