/*
 * Keeps a process-wide table from class id to factory, through which controls are created, and
 * turns status codes into the text of an Error. The table has no lock of its own.
 */
#include "platform/objects/object_layer.h"

#include "platform/files/error.h"

#include <map>

namespace objects {

namespace {

QString meaning(Code code)
{
    switch (code) {
    case Code::Ok:
        return QStringLiteral("成功");
    case Code::NoInterface:
        return QStringLiteral("对象不支持所需的接口");
    case Code::ClassNotRegistered:
        return QStringLiteral("控件类没有注册");
    case Code::MemberNotFound:
        return QStringLiteral("对象没有这个成员");
    case Code::Failure:
        // Shares the general text below with codes outside the enumeration.
        break;
    }
    return QStringLiteral("操作失败");
}

std::map<ClassId, Factory>& classes()
{
    // Built on first use, so a registration made during static initialisation finds it ready.
    static std::map<ClassId, Factory> registered;
    return registered;
}

} // namespace

QString describe(const Status& status, const QString& action)
{
    const QString what = status.detail().isEmpty() ? meaning(status.code()) : status.detail();
    // The code is padded to eight digits, and only the digits are upper-cased, so the prefix stays
    // "0x": Failure gives 0x80004005.
    return QStringLiteral("%1：%2 (0x%3)")
        .arg(action, what, QStringLiteral("%1").arg(static_cast<std::uint32_t>(status.code()), 8, 16, QLatin1Char('0')).toUpper());
}

void check(const Status& status, const QString& action)
{
    if (!status.ok())
        throw Error(describe(status, action).toStdString());
}

void registerClass(const ClassId& id, Factory factory)
{
    classes()[id] = std::move(factory);
}

void unregisterClass(const ClassId& id)
{
    classes().erase(id);
}

Status createInstance(const ClassId& id, const Site& site, Ref<Unknown>& out)
{
    const auto found = classes().find(id);
    if (found == classes().end())
        return {Code::ClassNotRegistered, QStringLiteral("控件类 %1 没有注册").arg(id.toString(QUuid::WithBraces).toUpper())};
    // The factory's status goes back unchanged, with any detail it gave.
    return found->second(site, out);
}

} // namespace objects
