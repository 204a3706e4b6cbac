#pragma once
// The name the first run proposes as the preparer of reports.
#include <QString>

namespace kelro {

// The account's full name from the password database (the first field of its
// comment), else the login name; empty only when neither is known.
QString GetRegisteredOwner();
// There is no registered organization on this platform: always empty.
QString GetRegisteredOrganization();

// The rule of GetRegisteredOwner on given inputs: the full-name field is the
// part of gecos before the first comma, trimmed.
QString OwnerFromAccount(const QString& gecos, const QString& loginName);

} // namespace kelro
