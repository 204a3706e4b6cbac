#include "platform/registry.h"

#include "platform/atomic_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringTokenizer>
#include <QStandardPaths>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

namespace kelro {

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
// A settings file is a few kilobytes; anything far larger is not ours.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

QString Fold(const QString& s) { return s.toCaseFolded(); }

QString Quote(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += '"';
    for (QChar c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    out += '"';
    return out;
}

[[noreturn]] void Fail(int line, const QString& what)
{
    throw ERegistryError(QString("Settings file line %1: %2").arg(line).arg(what));
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the
// closing quote.
QString ParseQuoted(const QString& text, qsizetype& pos, int line)
{
    if (pos >= text.size() || text[pos] != '"') Fail(line, "a quoted name or text was expected");
    ++pos;
    QString out;
    while (pos < text.size()) {
        QChar c = text[pos++];
        if (c == '"') return out;
        if (c == '\\') {
            if (pos >= text.size()) break;
            QChar e = text[pos++];
            if (e == '\\' || e == '"') out += e;
            else if (e == 'r') out += '\r';
            else if (e == 'n') out += '\n';
            else Fail(line, QString("unknown escape \\%1").arg(e));
        } else {
            out += c;
        }
    }
    Fail(line, "a quoted text is not closed");
}

int HexDigit(QChar c)
{
    if (c >= '0' && c <= '9') return c.unicode() - '0';
    if (c >= 'a' && c <= 'f') return c.unicode() - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c.unicode() - 'A' + 10;
    return -1;
}

RegValue ParseData(const QString& data, int line)
{
    if (data.startsWith('"')) {
        qsizetype pos = 0;
        QString s = ParseQuoted(data, pos, line);
        if (pos != data.size()) Fail(line, "unexpected text after a quoted value");
        return RegValue::FromString(s);
    }
    if (data.startsWith("dword:", Qt::CaseInsensitive)) {
        QString digits = data.mid(6);
        if (digits.isEmpty() || digits.size() > 8) Fail(line, "a dword needs 1 to 8 hexadecimal digits");
        uint32_t v = 0;
        for (QChar c : digits) {
            int d = HexDigit(c);
            if (d < 0) Fail(line, "a dword holds a character that is not hexadecimal");
            v = v * 16 + uint32_t(d);
        }
        return RegValue::FromDWord(v);
    }
    if (data.startsWith("hex:", Qt::CaseInsensitive)) {
        QString list = data.mid(4);
        QByteArray bytes;
        if (!list.isEmpty()) {
            const QStringList parts = list.split(',');
            for (const QString& p : parts) {
                QString b = p.trimmed();
                if (b.size() != 2 || HexDigit(b[0]) < 0 || HexDigit(b[1]) < 0)
                    Fail(line, "a binary value holds a byte that is not two hexadecimal digits");
                bytes.append(char(HexDigit(b[0]) * 16 + HexDigit(b[1])));
            }
        }
        return RegValue::FromBinary(bytes);
    }
    Fail(line, "the value is neither text, dword nor hex");
}

} // namespace

bool RegValue::operator==(const RegValue& o) const
{
    if (Kind != o.Kind) return false;
    switch (Kind) {
    case RegKind::DWord: return DWord == o.DWord;
    case RegKind::String: return Text == o.Text;
    case RegKind::Binary: return Bytes == o.Bytes;
    }
    return false;
}

// One key of the tree. Sub-keys and values keep the order they were first
// written in; past a handful of them a hash of the folded names finds them,
// so a key with many sub-keys or values costs no more per lookup than a
// small one. Keys live in their registry's pool and are kept small: a file
// may hold hundreds of thousands of them (one key a megabyte deep).
struct TRegistry::Key {
    struct Value {
        QString Name;  // as first written
        RegValue Data;
    };
    // Built once a key has many sub-keys or values.
    struct Index {
        QHash<QString, Key*> Children;
        QHash<QString, size_t> Values;
    };

    QString Name;  // this key's own part of the path, as first written
    Key* FirstChild = nullptr;
    Key* LastChild = nullptr;
    Key* Next = nullptr;  // next sibling
    uint32_t ChildCount = 0;
    std::unique_ptr<std::vector<Value>> Values;  // most keys have none
    mutable std::unique_ptr<Index> index_;

    static constexpr uint32_t kIndexFrom = 16;

    size_t ValueCount() const { return Values ? Values->size() : 0; }

    Key* Child(QStringView name) const
    {
        if (ChildCount >= kIndexFrom) {
            BuildIndex();
            return index_->Children.value(name.toString().toCaseFolded(), nullptr);
        }
        for (Key* c = FirstChild; c; c = c->Next)
            if (c->Name.compare(name, Qt::CaseInsensitive) == 0) return c;
        return nullptr;
    }

    void AddChild(Key* child)
    {
        (LastChild ? LastChild->Next : FirstChild) = child;
        LastChild = child;
        ++ChildCount;
        if (index_) index_->Children.insert(Fold(child->Name), child);
    }

    void RemoveChild(Key* child)
    {
        Key* before = nullptr;
        for (Key* c = FirstChild; c && c != child; c = c->Next) before = c;
        (before ? before->Next : FirstChild) = child->Next;
        if (LastChild == child) LastChild = before;
        child->Next = nullptr;
        --ChildCount;
        index_.reset();
    }

    Value* FindValue(const QString& name)
    {
        if (!Values) return nullptr;
        if (Values->size() >= kIndexFrom) {
            BuildIndex();
            const auto it = index_->Values.constFind(Fold(name));
            return it == index_->Values.constEnd() ? nullptr : &(*Values)[it.value()];
        }
        for (auto& v : *Values)
            if (v.Name.compare(name, Qt::CaseInsensitive) == 0) return &v;
        return nullptr;
    }

    void SetValue(const QString& name, const RegValue& data)
    {
        if (Value* v = FindValue(name)) {
            v->Data = data;  // the name keeps the spelling it was first written with
            return;
        }
        if (!Values) Values = std::make_unique<std::vector<Value>>();
        Values->push_back(Value{name, data});
        if (index_) index_->Values.insert(Fold(name), Values->size() - 1);
    }

    bool RemoveValue(const QString& name)
    {
        if (!Values) return false;
        const auto before = Values->size();
        std::erase_if(*Values, [&](const Value& v) { return v.Name.compare(name, Qt::CaseInsensitive) == 0; });
        index_.reset();
        return Values->size() != before;
    }

private:
    void BuildIndex() const
    {
        if (index_) return;
        index_ = std::make_unique<Index>();
        index_->Children.reserve(qsizetype(ChildCount));
        for (Key* c = FirstChild; c; c = c->Next) index_->Children.insert(Fold(c->Name), c);
        if (Values) {
            index_->Values.reserve(qsizetype(Values->size()));
            for (size_t i = 0; i < Values->size(); ++i) index_->Values.insert(Fold((*Values)[i].Name), i);
        }
    }
};

// Keys are made in blocks that grow as the tree does and are freed with the
// registry (a deleted key's block stays until then). Names are shared: a
// name met before takes no memory of its own.
struct TRegistry::KeyPool {
    std::vector<std::unique_ptr<Key[]>> Blocks;
    size_t BlockSize = 0;
    size_t Used = 0;
    // The views point into the names they map to, which never change.
    std::unordered_map<std::u16string_view, QString> Names;

    Key* New(QStringView name)
    {
        if (Used == BlockSize) {
            BlockSize = std::min<size_t>(BlockSize ? BlockSize * 2 : 16, 4096);
            Blocks.emplace_back(new Key[BlockSize]);
            Used = 0;
        }
        Key* k = &Blocks.back()[Used++];
        const std::u16string_view view(reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size()));
        auto it = Names.find(view);
        if (it == Names.end()) {
            QString owned = name.toString();
            const std::u16string_view key(reinterpret_cast<const char16_t*>(owned.utf16()), size_t(owned.size()));
            it = Names.emplace(key, std::move(owned)).first;
        }
        k->Name = it->second;
        return k;
    }
};

QString NormalRegistryPath(const QString& path)
{
    const QStringList parts = path.split('\\', Qt::SkipEmptyParts);
    return parts.join('\\');
}

TRegistry::TRegistry(const QString& filePath) : filePath_(filePath) { Clear(); }
TRegistry::~TRegistry()
{
    // Nobody is left to tell: a failure only stays in SaveProblem().
    problemHandler_ = {};
    Flush();
}

void TRegistry::Clear()
{
    pool_ = std::make_unique<KeyPool>();
    root_ = pool_->New(QStringView());
}

TRegistry::Key* TRegistry::Find(const QString& path) const
{
    Key* k = root_;
    for (const QStringView part : QStringTokenizer(path, u'\\', Qt::SkipEmptyParts)) {
        k = k->Child(part);
        if (!k) return nullptr;
    }
    return k;
}

TRegistry::Key* TRegistry::Ensure(QStringView path)
{
    Key* k = root_;
    // Parents first: every part of the path becomes a key.
    for (const QStringView part : QStringTokenizer(path, u'\\', Qt::SkipEmptyParts)) {
        Key* child = k->Child(part);
        if (!child) {
            child = pool_->New(part);
            k->AddChild(child);
        }
        k = child;
    }
    return k;
}

bool TRegistry::KeyExists(const QString& path) const { return Find(path) != nullptr; }

void TRegistry::CreateKey(const QString& path)
{
    if (Find(path)) return;
    Ensure(path);
    Changed();
}

bool TRegistry::DeleteKey(const QString& path)
{
    const QString normal = NormalRegistryPath(path);
    if (normal.isEmpty()) return false;
    Key* k = Find(normal);
    if (!k) return false;
    const qsizetype cut = normal.lastIndexOf('\\');
    Key* parent = cut < 0 ? root_ : Find(normal.left(cut));
    parent->RemoveChild(k);
    Changed();
    return true;
}

QStringList TRegistry::SubKeys(const QString& path) const
{
    QStringList out;
    if (Key* k = Find(path))
        for (Key* c = k->FirstChild; c; c = c->Next) out << c->Name;
    return out;
}

QStringList TRegistry::ValueNames(const QString& path) const
{
    QStringList out;
    if (Key* k = Find(path))
        if (k->Values)
            for (const auto& v : *k->Values) out << v.Name;
    return out;
}

std::optional<RegValue> TRegistry::Read(const QString& path, const QString& name) const
{
    Key* k = Find(path);
    if (!k) return std::nullopt;
    if (auto* v = k->FindValue(name)) return v->Data;
    return std::nullopt;
}

void TRegistry::Write(const QString& path, const QString& name, const RegValue& value)
{
    Key* k = Ensure(path);
    ++writeCount_;
    k->SetValue(name, value);
    Changed();
}

bool TRegistry::DeleteValue(const QString& path, const QString& name)
{
    Key* k = Find(path);
    if (!k || !k->RemoveValue(name)) return false;
    Changed();
    return true;
}

QString TRegistry::ToText() const
{
    QString out = QString(kHeader) + "\n";
    auto writeKey = [&out](const QString& path, const Key* k) {
        out += "\n[" + path + "]\n";
        if (!k->Values) return;
        for (const auto& v : *k->Values) {
            out += Quote(v.Name) + "=";
            switch (v.Data.Kind) {
            case RegKind::String: out += Quote(v.Data.Text); break;
            case RegKind::DWord: out += QString("dword:%1").arg(v.Data.DWord, 8, 16, QChar('0')); break;
            case RegKind::Binary: {
                static const char digits[] = "0123456789abcdef";
                out += "hex:";
                for (qsizetype i = 0; i < v.Data.Bytes.size(); ++i) {
                    const auto b = uint8_t(v.Data.Bytes[i]);
                    if (i > 0) out += ',';
                    out += QChar(digits[b >> 4]);
                    out += QChar(digits[b & 15]);
                }
                break;
            }
            }
            out += "\n";
        }
    };
    QString path = RegistryRootName;
    if (root_->ValueCount() > 0) writeKey(path, root_);
    // Depth first without recursion (a tree may be a megabyte deep); the path
    // grows and shrinks with the walk.
    struct Step {
        const Key* Next;  // next child to visit
        qsizetype PathLength;
    };
    std::vector<Step> walk{{root_->FirstChild, path.size()}};
    while (!walk.empty()) {
        Step& step = walk.back();
        if (!step.Next) {
            walk.pop_back();
            if (!walk.empty()) path.truncate(walk.back().PathLength);
            continue;
        }
        const Key* child = step.Next;
        step.Next = child->Next;
        path += '\\';
        path += child->Name;
        if (child->ValueCount() > 0 || !child->FirstChild) writeKey(path, child);
        walk.push_back({child->FirstChild, path.size()});
    }
    return out;
}

void TRegistry::FromText(const QString& text)
{
    // Parse into a fresh tree and take it only when the whole text is sound.
    TRegistry parsed;
    Key* current = nullptr;
    bool headerSeen = false;
    const QString root = RegistryRootName;
    int lineNo = 0;
    QStringTokenizer lines(text, u'\n');
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        ++lineNo;
        const int firstLine = lineNo;
        QStringView line = *it;
        if (line.endsWith(u'\r')) line.chop(1);
        // Long binary values may continue on the next lines after a "\".
        QString joined;
        if (line.endsWith(u'\\') && line.contains(u"=hex:", Qt::CaseInsensitive)) {
            joined = line.toString();
            while (joined.endsWith('\\')) {
                auto next = it;
                if (++next == lines.end()) break;
                it = next;
                ++lineNo;
                QStringView more = *it;
                if (more.endsWith(u'\r')) more.chop(1);
                joined.chop(1);
                joined += more.trimmed();
            }
            line = joined;
        }
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';')) continue;
        if (!headerSeen) {
            if (trimmed != QLatin1String(kHeader)) Fail(firstLine, "this is not a settings file");
            headerSeen = true;
            continue;
        }
        if (trimmed.startsWith(u'[')) {
            if (!trimmed.endsWith(u']')) Fail(firstLine, "a key line is not closed by \"]\"");
            const QStringView inner = trimmed.mid(1, trimmed.size() - 2);
            QStringView path;
            if (inner.compare(root, Qt::CaseInsensitive) == 0) path = QStringView();
            else if (inner.startsWith(root + "\\", Qt::CaseInsensitive)) path = inner.mid(root.size() + 1);
            else Fail(firstLine, "a key lies outside " + root);
            current = parsed.Ensure(path);
            continue;
        }
        if (!current) Fail(firstLine, "a value stands before any key");
        const QString value = trimmed.toString();
        qsizetype pos = 0;
        const QString name = ParseQuoted(value, pos, firstLine);
        if (pos >= value.size() || value[pos] != '=') Fail(firstLine, "\"=\" is missing after the value name");
        current->SetValue(name, ParseData(value.mid(pos + 1), firstLine));
    }
    if (!headerSeen) Fail(1, "this is not a settings file");
    std::swap(pool_, parsed.pool_);
    std::swap(root_, parsed.root_);
}

namespace {

// Reads a whole settings file; raises ERegistryError when it cannot.
QString ReadWholeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ERegistryError(QString("The settings file \"%1\" cannot be read: %2").arg(path, f.errorString()));
    if (f.size() > kMaxFileSize)
        throw ERegistryError(QString("The settings file \"%1\" is too large to be a settings file").arg(path));
    const QByteArray bytes = f.readAll();
    if (bytes.contains('\0'))
        throw ERegistryError(QString("The settings file \"%1\" holds binary data").arg(path));
    QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        throw ERegistryError(QString("The settings file \"%1\" is not valid UTF-8 text").arg(path));
    return text;
}

} // namespace

void TRegistry::WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        SaveFileAtomically(path.toStdString(),
                           std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    } catch (const EFileWrite& e) {
        throw ERegistryError(QString::fromStdString(e.Reason()));
    }
}

bool TRegistry::MoveFile(const QString& from, const QString& to, QString& why)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void TRegistry::Load()
{
    // The file's tree replaces whatever was changed before.
    savePending_ = false;
    loadProblem_.clear();
    saveProblem_.clear();
    problemTold_ = false;
    Clear();
    if (filePath_.isEmpty()) return;
    const QString backup = filePath_ + ".bak";
    const bool mainExists = QFileInfo::exists(filePath_);
    if (mainExists) {
        try {
            FromText(ReadWholeFile(filePath_));
            return;
        } catch (const ERegistryError& e) {
            loadProblem_ = QString::fromStdString(e.what());
        }
        // Keep the damaged file for the user, under a name no save will reuse.
        QString aside = filePath_ + ".damaged";
        for (int n = 1; QFileInfo::exists(aside); ++n) aside = filePath_ + ".damaged." + QString::number(n);
        QString why;
        if (MoveFile(filePath_, aside, why))
            loadProblem_ += QString("\nThe damaged file was kept as \"%1\".").arg(aside);
        else
            loadProblem_ += QString("\nThe damaged file could not be kept aside as \"%1\" (%2); it stays where it is.")
                                .arg(aside, why);
    }
    if (!QFileInfo::exists(backup)) {
        if (mainExists) loadProblem_ += "\nDefaults are used.";
        return;
    }
    try {
        FromText(ReadWholeFile(backup));
    } catch (const ERegistryError& e) {
        Clear();
        if (mainExists) loadProblem_ += "\nThe copy kept beside it cannot be read either; defaults are used.";
        else loadProblem_ = QString::fromStdString(e.what());
        return;
    }
    if (mainExists) loadProblem_ += QString("\nThe last good copy of the settings, \"%1\", is used.").arg(backup);
    // Put the good copy back in place so the next start reads it. When that
    // fails the good values are still the ones in force.
    try {
        WriteFile(filePath_, ToText().toUtf8());
    } catch (const ERegistryError& e) {
        // With a damaged file this is said once, with the rest of what happened.
        problemTold_ = mainExists;
        SaveFailed(QString::fromStdString(e.what()));
        if (mainExists) loadProblem_ += "\n" + saveProblem_;
    }
}

void TRegistry::Changed()
{
    if (filePath_.isEmpty()) return;
    if (!QCoreApplication::instance()) {
        Save();
        return;
    }
    if (savePending_) return;
    savePending_ = true;
    if (!burstContext_) burstContext_ = std::make_unique<QObject>();
    QMetaObject::invokeMethod(burstContext_.get(), [this] { Flush(); }, Qt::QueuedConnection);
}

void TRegistry::Flush()
{
    if (!savePending_) return;
    savePending_ = false;
    Save();
}

void TRegistry::Save()
{
    if (filePath_.isEmpty()) return;
    ++saveCount_;
    // The file first, then the same text as the copy kept beside it: each
    // rename is atomic, so at any moment at least one of the two is whole.
    const QByteArray bytes = ToText().toUtf8();
    try {
        WriteFile(filePath_, bytes);
        WriteFile(filePath_ + ".bak", bytes);
    } catch (const ERegistryError& e) {
        SaveFailed(QString::fromStdString(e.what()));
        return;
    }
    saveProblem_.clear();
    problemTold_ = false;
}

void TRegistry::SaveFailed(const QString& why)
{
    saveProblem_ = QString("The settings cannot be saved to \"%1\" (%2).\nThe program goes on with the settings it "
                           "has; changes made now last only until it ends.")
                       .arg(filePath_, why);
    if (!problemTold_ && problemHandler_) {
        problemTold_ = true;
        problemHandler_(saveProblem_);
    }
}

void TRegistry::SetSaveProblemHandler(ProblemHandler handler)
{
    problemHandler_ = std::move(handler);
    // A problem met before anyone listened is told now.
    if (!saveProblem_.isEmpty() && !problemTold_ && problemHandler_) {
        problemTold_ = true;
        problemHandler_(saveProblem_);
    }
}

namespace {
std::shared_ptr<TRegistry>& RegistryInstance()
{
    static std::shared_ptr<TRegistry> instance;
    return instance;
}
} // namespace

QString DefaultRegistryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/registry.reg";
}

TRegistry& Registry()
{
    auto& instance = RegistryInstance();
    if (!instance) {
        instance = std::make_shared<TRegistry>(DefaultRegistryFile());
        instance->Load();
    }
    return *instance;
}

std::shared_ptr<TRegistry> SetRegistry(std::shared_ptr<TRegistry> registry)
{
    auto previous = RegistryInstance();
    RegistryInstance() = std::move(registry);
    return previous;
}

} // namespace kelro

namespace kelro {

TStRegIni::TStRegIni(TRegistry& registry) : registry_(registry) {}

bool TStRegIni::ReadBoolean(const QString& name, bool defaultValue) const
{
    auto v = registry_.Read(curSubKey_, name);
    if (!v || v->Kind != RegKind::DWord) return defaultValue;
    return v->DWord != 0;
}

int32_t TStRegIni::ReadInteger(const QString& name, int32_t defaultValue) const
{
    auto v = registry_.Read(curSubKey_, name);
    if (!v || v->Kind != RegKind::DWord) return defaultValue;
    return static_cast<int32_t>(v->DWord);
}

QString TStRegIni::ReadString(const QString& name, const QString& defaultValue) const
{
    auto v = registry_.Read(curSubKey_, name);
    if (!v || v->Kind != RegKind::String) return defaultValue;
    return v->Text;
}

double TStRegIni::ReadFloat(const QString& name, double defaultValue) const
{
    auto v = registry_.Read(curSubKey_, name);
    if (!v || v->Kind != RegKind::Binary || v->Bytes.size() != 8) return defaultValue;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | uint8_t(v->Bytes[i]);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return std::isfinite(d) ? d : defaultValue;
}

int32_t TStRegIni::ReadDate(const QString& name, int32_t defaultValue) const
{
    return ReadInteger(name, defaultValue);
}

bool TStRegIni::ValueExists(const QString& name) const
{
    return registry_.Read(curSubKey_, name).has_value();
}

void TStRegIni::WriteBoolean(const QString& name, bool value)
{
    registry_.Write(curSubKey_, name, RegValue::FromDWord(value ? 1u : 0u));
}

void TStRegIni::WriteInteger(const QString& name, int32_t value)
{
    registry_.Write(curSubKey_, name, RegValue::FromDWord(static_cast<uint32_t>(value)));
}

void TStRegIni::WriteString(const QString& name, const QString& value)
{
    registry_.Write(curSubKey_, name, RegValue::FromString(value));
}

void TStRegIni::WriteFloat(const QString& name, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[i] = char((bits >> (8 * i)) & 0xff);
    registry_.Write(curSubKey_, name, RegValue::FromBinary(bytes));
}

void TStRegIni::WriteDate(const QString& name, int32_t value) { WriteInteger(name, value); }

void TStRegIni::CreateKey(const QString& path) { registry_.CreateKey(path); }
bool TStRegIni::KeyExists(const QString& path) const { return registry_.KeyExists(path); }
void TStRegIni::DeleteKey(const QString& path) { registry_.DeleteKey(path); }

} // namespace kelro
