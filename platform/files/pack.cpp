#include "platform/files/pack.h"

#include "platform/files/bare_name.h"
#include "platform/files/error.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Zip records (APPNOTE 4.3): the end of the central directory, the locator of
// its zip64 form, and that form; the local header that opens each entry, and
// its record in the central directory.
constexpr std::string_view endMagic = "PK\5\6";
constexpr std::string_view zip64LocatorMagic = "PK\6\7";
constexpr std::string_view zip64EndMagic = "PK\6\6";
constexpr std::string_view localMagic = "PK\3\4";
constexpr std::string_view centralMagic = "PK\1\2";
constexpr qint64 endSize = 22, zip64LocatorSize = 20, zip64EndSize = 56, localSize = 30, centralSize = 46;
// The end record may be followed by a comment of up to 64 kB: libzip looks
// for it over this much of the file's tail.
constexpr qint64 endSearch = 0xFFFF + endSize + zip64LocatorSize;

struct Discard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct Close {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

std::string readAt(int fd, qint64 offset, qint64 size)
{
    std::string bytes(std::size_t(std::max<qint64>(size, 0)), '\0');
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), offset);
    bytes.resize(std::size_t(std::max<ssize_t>(got, 0)));
    return bytes;
}

template <typename T>
T little(std::string_view bytes, std::size_t at)
{
    return at + sizeof(T) <= bytes.size() ? qFromLittleEndian<T>(bytes.data() + at) : T(0);
}

// A central directory as an end record gives it.
struct Directory {
    std::uint64_t declared;  // entries
    std::uint64_t offset;
    std::uint64_t size;
};

// The directory an end record gives, if libzip would set aside room for its
// entries: the record names disk 0 and the same count of entries twice, and
// the directory lies before it; in its zip64 form when a locator precedes
// the record, where the directory must also have room for those entries.
std::optional<Directory> directoryOf(int fd, std::string_view tail, std::size_t at, std::uint64_t position)
{
    if (at < zip64LocatorSize || tail.compare(at - zip64LocatorSize, 4, zip64LocatorMagic) != 0) {
        const Directory plain{little<quint16>(tail, at + 10), little<quint32>(tail, at + 16),
                              little<quint32>(tail, at + 12)};
        if (little<quint32>(tail, at + 4) != 0 || little<quint16>(tail, at + 8) != plain.declared
            || plain.offset + plain.size > position)
            return std::nullopt;
        return plain;
    }
    const auto recordAt = little<quint64>(tail, at - zip64LocatorSize + 8);
    const std::string record = readAt(fd, qint64(std::min<quint64>(recordAt, INT64_MAX)), zip64EndSize);
    const Directory zip64{little<quint64>(record, 32), little<quint64>(record, 48), little<quint64>(record, 40)};
    if (!std::string_view(record).starts_with(zip64EndMagic) || little<quint64>(record, 24) != zip64.declared
        || zip64.offset > recordAt || zip64.size > recordAt - zip64.offset || zip64.declared > zip64.size / centralSize)
        return std::nullopt;
    return zip64;
}

// Every directory libzip would read: it tries each end record it finds in
// the file's tail, and reads every entry of each directory before it keeps
// the best.
std::vector<Directory> directories(int fd, qint64 fileSize)
{
    const qint64 searched = std::min(fileSize, endSearch);
    const std::string tail = readAt(fd, fileSize - searched, searched);
    std::vector<Directory> found;
    for (std::size_t at = tail.find(endMagic); at != std::string::npos; at = tail.find(endMagic, at + 1))
        if (const auto directory = directoryOf(fd, tail, at, quint64(fileSize - searched) + at))
            found.push_back(*directory);
    return found;
}

// The directory's entries, counted record by record up to one past `most`,
// or nothing when its records do not fill it exactly, which libzip refuses
// (and before it does, reads on past the count its end record declares, as
// Info-ZIP writes only the count's last 16 bits when there are more than 65 535).
std::optional<std::uint64_t> countEntries(int fd, const Directory& directory, std::uint64_t most)
{
    std::uint64_t count = 0;
    std::uint64_t at = 0;
    std::uint64_t chunkStart = 0;
    std::string chunk;
    while (count <= most && at < directory.size) {
        if (at + centralSize > chunkStart + chunk.size()) {
            chunkStart = at;
            const qint64 length = qint64(std::min<std::uint64_t>(directory.size - at, 1 << 16));
            chunk = readAt(fd, qint64(directory.offset + at), length);
        }
        const std::string_view record = std::string_view(chunk).substr(std::min(at - chunkStart, chunk.size()));
        if (record.size() < centralSize || !record.starts_with(centralMagic))
            return std::nullopt;
        at += centralSize + little<quint16>(record, 28) + little<quint16>(record, 30) + little<quint16>(record, 32);
        ++count;
    }
    if (count <= most && at != directory.size)
        return std::nullopt;
    return count;
}

// The type as the desktop finds it: the file opens with the type entry's
// local header, stored, with no extra field, and the type's name as its data.
bool opensWithType(int fd)
{
    const std::string nameAndType = std::string(packTypeEntry) + packType;
    const std::string head = readAt(fd, 0, localSize + qint64(nameAndType.size()));
    return head.size() == localSize + nameAndType.size() && head.starts_with(localMagic)
           && little<quint16>(head, 8) == 0 && little<quint16>(head, 26) == std::strlen(packTypeEntry)
           && little<quint16>(head, 28) == 0 && head.ends_with(nameAndType);
}

// A name from the pack as a one-line message can quote it.
QString quoted(const char* name)
{
    QList<uint> shown = QString::fromUtf8(name).toUcs4();
    for (uint& c : shown)
        if (!QChar::isPrint(c) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = '?';
    constexpr qsizetype longest = 60;
    QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(shown.constData()), std::min(shown.size(), longest));
    return QLatin1Char('"') + text + (shown.size() > longest ? QStringLiteral("…\"") : QStringLiteral("\""));
}

[[noreturn]] void refuse(const QString& reason)
{
    throw Error(reason.toStdString());
}

// Why the file at this index cannot be read, judged by its directory entry alone.
QString refusalOf(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, qint64 sizeLimit)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, index, 0, &system, &attributes);
    if (system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16))
        return QStringLiteral("It is a symbolic link; a pack holds files only.");
    if (stat.encryption_method != ZIP_EM_NONE)
        return QStringLiteral("It is encrypted; the files of a pack are not.");
    if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE)
        return QStringLiteral("It is compressed by method %1; the files of a pack are stored or deflated.")
            .arg(stat.comp_method);
    if (stat.size > quint64(sizeLimit))
        return QStringLiteral("Its declared size, %1 bytes, is over the limit of %2 MB.")
            .arg(stat.size)
            .arg(double(sizeLimit) / (1 << 20));
    return {};
}

QString cannotRead(zip_error_t* error)
{
    return QStringLiteral("It cannot be read: %1.").arg(QString::fromLocal8Bit(zip_error_strerror(error)));
}

// The file's bytes, no more than its declared size, or why not.
std::variant<QByteArray, QString> readDeclared(zip_t* archive, zip_uint64_t index, zip_uint64_t size)
{
    const std::unique_ptr<zip_file_t, Close> entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        return cannotRead(zip_get_error(archive));
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < data.size()) {
        const zip_int64_t got = zip_fread(entry.get(), data.data() + filled, zip_uint64_t(data.size() - filled));
        if (got < 0)
            return cannotRead(zip_file_get_error(entry.get()));
        if (got == 0)
            return QStringLiteral("It holds less than its declared %1 bytes.").arg(size);
        filled += got;
    }
    // Reading on to the end is what checks the checksum.
    char beyond = 0;
    const zip_int64_t more = zip_fread(entry.get(), &beyond, 1);
    if (more < 0)
        return cannotRead(zip_file_get_error(entry.get()));
    if (more > 0)
        return QStringLiteral("It holds more than its declared %1 bytes.").arg(size);
    return data;
}

std::shared_ptr<const Pack>& textbook()
{
    static std::shared_ptr<const Pack> pack;
    return pack;
}

} // namespace

std::shared_ptr<const Pack> Pack::open(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    RegularFile file = openRegularFile(QFile::encodeName(absolute).toStdString());
    if (file.error != 0)
        refuse(regularFileFailure(file.error));
    // libzip sets aside room for every entry an end record declares, and
    // keeps every entry it reads, before any of them can be looked at. Only a
    // directory of just the entries it declares opens there anyway.
    for (const Directory& directory : directories(file.fd.get(), file.size)) {
        const std::optional<std::uint64_t> entries = countEntries(file.fd.get(), directory, maxPackEntries);
        if (std::max(directory.declared, entries.value_or(0)) > maxPackEntries)
            refuse(QStringLiteral("it holds more than the %1 entries a pack may hold").arg(maxPackEntries));
        if (entries != directory.declared)
            refuse(QStringLiteral("it is not a zip file (its directory does not match its end record)"));
    }
    const bool typed = opensWithType(file.fd.get());
    int code = 0;
    std::unique_ptr<zip_t, Discard> archive(zip_fdopen(file.fd.get(), ZIP_RDONLY, &code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        refuse(QStringLiteral("it is not a zip file (%1)").arg(reason));
    }
    file.fd.release();  // libzip has closed it, keeping a copy of its own
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    const char* first = entries > 0 ? zip_get_name(archive.get(), 0, 0) : nullptr;
    if (!first || std::strcmp(first, packTypeEntry) != 0 || !typed)
        refuse(QStringLiteral("it is not a Pelomi textbook pack: its first entry must be \"%1\", stored, holding %2")
                   .arg(QLatin1String(packTypeEntry), QLatin1String(packType)));

    QStringList names;
    std::unordered_map<std::string, std::uint64_t> files;
    for (zip_int64_t index = 1; index < entries; ++index) {
        const char* name = zip_get_name(archive.get(), zip_uint64_t(index), 0);
        if (!name || !*name)
            refuse(QStringLiteral("its entry %1 has no name").arg(index + 1));
        if (leadsElsewhere(name))
            refuse(QStringLiteral("its entry %1 is not a bare file name: a pack holds its files at the top level, "
                                  "as a textbook folder does")
                       .arg(quoted(name)));
        // Names are looked up as the content file gives them, in UTF-8: any
        // other bytes would name a file that nothing can ask for.
        if (QString::fromUtf8(name).toUtf8() != QByteArrayView(name))
            refuse(QStringLiteral("its entry %1 has a name that is not UTF-8 text").arg(quoted(name)));
        if (std::strcmp(name, packTypeEntry) == 0 || !files.emplace(name, zip_uint64_t(index)).second)
            refuse(QStringLiteral("it holds two entries named %1").arg(quoted(name)));
        names << QString::fromUtf8(name);
    }
    return std::shared_ptr<const Pack>(new Pack(absolute, archive.release(), std::move(names), std::move(files)));
}

Pack::Pack(QString path, zip* archive, QStringList names, std::unordered_map<std::string, std::uint64_t> files)
    : path_(std::move(path))
    , archive_(archive)
    , names_(std::move(names))
    , files_(std::move(files))
{
}

Pack::~Pack()
{
    zip_discard(archive_);
}

QString Pack::pathOf(const QString& name) const
{
    return path_ + QLatin1Char('/') + name;
}

WholeFile Pack::read(const QString& name, qint64 sizeLimit) const
{
    WholeFile result{pathOf(name), std::nullopt, {}};
    const auto file = files_.find(name.toStdString());
    if (file == files_.end()) {
        result.failure = QStringLiteral("The pack holds no file of that name.");
        result.missing = true;
        return result;
    }
    const std::lock_guard lock(reading_);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, file->second, 0, &stat) != 0) {
        result.failure = cannotRead(zip_get_error(archive_));
        return result;
    }
    result.failure = refusalOf(archive_, file->second, stat, sizeLimit);
    if (!result.failure.isEmpty())
        return result;
    auto read = readDeclared(archive_, file->second, stat.size);
    if (auto* data = std::get_if<QByteArray>(&read))
        result.data = std::move(*data);
    else
        result.failure = std::get<QString>(read);
    return result;
}

void useTextbookPack(std::shared_ptr<const Pack> pack)
{
    textbook() = std::move(pack);
}

std::shared_ptr<const Pack> textbookPack()
{
    return textbook();
}
