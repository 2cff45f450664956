// This machine's address as the programs announce it: the first
// non-loopback IPv4 address of an interface that is up, preferring the
// interface of the default route; "127.0.0.1" when there is none. No name
// lookup is involved (on Debian the host name resolves to 127.0.1.1).
#pragma once

#include <QString>

namespace tivor {

QString localIPv4Address();

} // namespace tivor
