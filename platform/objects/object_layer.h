#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

// The object system hosted controls are made through: controls registered by
// class id, created with a host and their stored settings, reference counted,
// asked for their interfaces by interface id, and driven through a dispatch
// interface by member number. Every call reports a 32-bit status code in the
// manner of the controls' original platform, so that callers can show it.
namespace objects {

using ClassId = QUuid;
using InterfaceId = QUuid;
using DispatchId = std::int32_t;

enum class Code : std::uint32_t {
    Ok = 0,
    NoInterface = 0x80004002,
    ClassNotRegistered = 0x80040154,
    MemberNotFound = 0x80020003,
    Failure = 0x80004005,
};

// A call's outcome: its code and, for a failure, what went wrong if the
// object can say more than the code does.
class Status {
public:
    Status() = default;
    Status(Code code, QString detail = {}) : code_(code), detail_(std::move(detail)) {}

    bool ok() const { return code_ == Code::Ok; }
    Code code() const { return code_; }
    const QString& detail() const { return detail_; }

private:
    Code code_ = Code::Ok;
    QString detail_;
};

// "<action>：<what went wrong> (0x80040154)"
QString describe(const Status& status, const QString& action);
// Raises Error with describe()'s text when the status is a failure.
void check(const Status& status, const QString& action);

class Unknown {
public:
    static constexpr InterfaceId id{0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

    virtual std::uint32_t addRef() = 0;
    virtual std::uint32_t release() = 0;
    // On success `out` holds a new reference to the object seen as `iid`.
    virtual Status queryInterface(const InterfaceId& iid, Unknown*& out) = 0;

protected:
    ~Unknown() = default;
};

// Late-bound access to an object's members by number.
class Dispatch : public Unknown {
public:
    static constexpr InterfaceId id{0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

    virtual Status putProperty(DispatchId member, QStringView value) = 0;

protected:
    ~Dispatch() = default;
};

// An owning reference: adds one on copy, releases one on destruction.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* object) : object_(object)
    {
        if (object_)
            object_->addRef();
    }
    // Takes over a reference the caller already holds.
    static Ref adopt(T* object)
    {
        Ref ref;
        ref.object_ = object;
        return ref;
    }
    Ref(const Ref& other) : Ref(other.object_) {}
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref()
    {
        if (object_)
            object_->release();
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

// Asks `object` for interface I.
template <class I>
Status query(Unknown& object, Ref<I>& out)
{
    Unknown* found = nullptr;
    const Status status = object.queryInterface(I::id, found);
    if (status.ok())
        out = Ref<I>::adopt(static_cast<I*>(found));
    return status;
}

// The reference count and the answer to queries, for an object implementing
// Interface (a single chain of interfaces down to Unknown): it answers for
// Unknown, Interface and each of the Also interfaces, which must be among
// Interface's bases. The object deletes itself when the last reference goes.
template <class Interface, class... Also>
class Object : public Interface {
    static_assert((std::is_base_of_v<Also, Interface> && ...));

public:
    std::uint32_t addRef() final { return ++references_; }
    std::uint32_t release() final
    {
        const std::uint32_t left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    Status queryInterface(const InterfaceId& iid, Unknown*& out) override
    {
        out = nullptr;
        if (iid != Unknown::id && iid != Interface::id && ((iid != Also::id) && ...))
            return Code::NoInterface;
        out = this;
        addRef();
        return {};
    }

protected:
    virtual ~Object() = default;

private:
    std::uint32_t references_ = 0;
};

// What a control is created with: its host (for a visible control, the
// widget it lives in), its first size and its stored settings.
struct Site {
    QObject* host = nullptr;
    QSize size;
    QByteArrayView settings;
};

using Factory = std::function<Status(const Site& site, Ref<Unknown>& out)>;

// The registry of classes. Registering an id again replaces its factory.
void registerClass(const ClassId& id, Factory factory);
void unregisterClass(const ClassId& id);
Status createInstance(const ClassId& id, const Site& site, Ref<Unknown>& out);

} // namespace objects
