#include "platform/registered_owner.h"

#include <pwd.h>
#include <unistd.h>

namespace kelro {

QString OwnerFromAccount(const QString& gecos, const QString& loginName)
{
    const QString fullName = gecos.section(',', 0, 0).trimmed();
    return fullName.isEmpty() ? loginName.trimmed() : fullName;
}

QString GetRegisteredOwner()
{
    QString gecos, login;
    if (const passwd* pw = getpwuid(getuid())) {
        if (pw->pw_gecos) gecos = QString::fromLocal8Bit(pw->pw_gecos);
        if (pw->pw_name) login = QString::fromLocal8Bit(pw->pw_name);
    }
    if (login.isEmpty()) login = qEnvironmentVariable("USER");
    return OwnerFromAccount(gecos, login);
}

QString GetRegisteredOrganization() { return QString(); }

} // namespace kelro
