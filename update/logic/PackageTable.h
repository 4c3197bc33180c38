#pragma once

#include <QString>
#include <array>

namespace orvalo::update {

// The packages the updater knows, in the order they are unpacked. Any other name is refused.
struct PackageKind
{
    const char *name;
    // Relative to the program folder; empty for the program folder itself.
    const char *destination;
};

inline constexpr std::array<PackageKind, 4> Packages{{
    {.name = "Account.zip", .destination = ""},
    {.name = "Update.zip", .destination = "Update.d"}, // a folder cannot share the name of the "Update" program
    {.name = "InDate.zip", .destination = ""},
    {.name = "AccountUp.zip", .destination = ""},
}};

inline const PackageKind *packageKind(const QString &name)
{
    for (const PackageKind &kind : Packages)
        if (name == QLatin1String(kind.name))
            return &kind;
    return nullptr;
}

// Where packages are downloaded, relative to the program folder.
inline QString downloadFolder()
{
    return QStringLiteral("Update.d");
}

} // namespace orvalo::update
