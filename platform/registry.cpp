#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstring>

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

struct TRegistry::Key {
    QString Path;    // as first written
    QString Folded;  // for lookups
    std::vector<std::pair<QString, RegValue>> Values;

    std::pair<QString, RegValue>* FindValue(const QString& name)
    {
        const QString f = Fold(name);
        for (auto& v : Values)
            if (Fold(v.first) == f) return &v;
        return nullptr;
    }
};

QString NormalRegistryPath(const QString& path)
{
    const QStringList parts = path.split('\\', Qt::SkipEmptyParts);
    return parts.join('\\');
}

TRegistry::TRegistry(const QString& filePath) : filePath_(filePath) {}
TRegistry::~TRegistry() = default;

TRegistry::Key* TRegistry::Find(const QString& path) const
{
    const QString f = Fold(NormalRegistryPath(path));
    for (const auto& k : keys_)
        if (k->Folded == f) return k.get();
    return nullptr;
}

TRegistry::Key* TRegistry::Ensure(const QString& path)
{
    const QString normal = NormalRegistryPath(path);
    if (Key* k = Find(normal)) return k;
    // Parents first, so the file lists a key after the keys above it.
    const qsizetype cut = normal.lastIndexOf('\\');
    if (cut > 0) Ensure(normal.left(cut));
    auto key = std::make_unique<Key>();
    key->Path = normal;
    key->Folded = Fold(normal);
    keys_.push_back(std::move(key));
    return keys_.back().get();
}

bool TRegistry::KeyExists(const QString& path) const { return Find(path) != nullptr; }

void TRegistry::CreateKey(const QString& path)
{
    if (Find(path)) return;
    Ensure(path);
    Save();
}

bool TRegistry::DeleteKey(const QString& path)
{
    const QString f = Fold(NormalRegistryPath(path));
    if (f.isEmpty()) return false;
    const QString prefix = f + '\\';
    const auto before = keys_.size();
    std::erase_if(keys_, [&](const std::unique_ptr<Key>& k) {
        return k->Folded == f || k->Folded.startsWith(prefix);
    });
    if (keys_.size() == before) return false;
    Save();
    return true;
}

QStringList TRegistry::SubKeys(const QString& path) const
{
    const QString f = Fold(NormalRegistryPath(path));
    const QString prefix = f.isEmpty() ? QString() : f + '\\';
    QStringList out;
    for (const auto& k : keys_) {
        if (!k->Folded.startsWith(prefix) || k->Folded == f) continue;
        const QString rest = k->Path.mid(prefix.size());
        if (!rest.contains('\\')) out << rest;
    }
    return out;
}

QStringList TRegistry::ValueNames(const QString& path) const
{
    QStringList out;
    if (Key* k = Find(path))
        for (const auto& v : k->Values) out << v.first;
    return out;
}

std::optional<RegValue> TRegistry::Read(const QString& path, const QString& name) const
{
    Key* k = Find(path);
    if (!k) return std::nullopt;
    if (auto* v = k->FindValue(name)) return v->second;
    return std::nullopt;
}

void TRegistry::Write(const QString& path, const QString& name, const RegValue& value)
{
    Key* k = Ensure(path);
    ++writeCount_;
    if (auto* v = k->FindValue(name))
        v->second = value;  // the name keeps the spelling it was first written with
    else
        k->Values.emplace_back(name, value);
    Save();
}

bool TRegistry::DeleteValue(const QString& path, const QString& name)
{
    Key* k = Find(path);
    if (!k) return false;
    const QString f = Fold(name);
    const auto before = k->Values.size();
    std::erase_if(k->Values, [&](const auto& v) { return Fold(v.first) == f; });
    if (k->Values.size() == before) return false;
    Save();
    return true;
}

QString TRegistry::ToText() const
{
    QString out = QString(kHeader) + "\n";
    for (const auto& k : keys_) {
        out += "\n[" + QString(RegistryRootName);
        if (!k->Path.isEmpty()) out += "\\" + k->Path;
        out += "]\n";
        for (const auto& [name, v] : k->Values) {
            out += Quote(name) + "=";
            switch (v.Kind) {
            case RegKind::String: out += Quote(v.Text); break;
            case RegKind::DWord: out += QString("dword:%1").arg(v.DWord, 8, 16, QChar('0')); break;
            case RegKind::Binary: {
                QStringList bytes;
                for (char b : v.Bytes) bytes << QString("%1").arg(uint8_t(b), 2, 16, QChar('0'));
                out += "hex:" + bytes.join(',');
                break;
            }
            }
            out += "\n";
        }
    }
    return out;
}

void TRegistry::FromText(const QString& text)
{
    // Parse into a fresh tree and take it only when the whole text is sound.
    TRegistry parsed;
    QStringList lines = text.split('\n');
    Key* current = nullptr;
    bool headerSeen = false;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        // Long binary values may continue on the next line after a "\".
        while (line.endsWith('\\') && line.contains("=hex:", Qt::CaseInsensitive) && i + 1 < lines.size()) {
            line.chop(1);
            QString next = lines[++i];
            if (next.endsWith('\r')) next.chop(1);
            line += next.trimmed();
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';')) continue;
        if (!headerSeen) {
            if (trimmed != kHeader) Fail(lineNo, "this is not a settings file");
            headerSeen = true;
            continue;
        }
        if (trimmed.startsWith('[')) {
            if (!trimmed.endsWith(']')) Fail(lineNo, "a key line is not closed by \"]\"");
            const QString inner = trimmed.mid(1, trimmed.size() - 2);
            const QString root = RegistryRootName;
            QString path;
            if (inner.compare(root, Qt::CaseInsensitive) == 0) path.clear();
            else if (inner.startsWith(root + "\\", Qt::CaseInsensitive)) path = inner.mid(root.size() + 1);
            else Fail(lineNo, "a key lies outside " + root);
            current = parsed.Ensure(path);
            continue;
        }
        if (!current) Fail(lineNo, "a value stands before any key");
        qsizetype pos = 0;
        const QString name = ParseQuoted(trimmed, pos, lineNo);
        if (pos >= trimmed.size() || trimmed[pos] != '=') Fail(lineNo, "\"=\" is missing after the value name");
        const RegValue value = ParseData(trimmed.mid(pos + 1), lineNo);
        if (auto* v = current->FindValue(name)) v->second = value;
        else current->Values.emplace_back(name, value);
    }
    if (!headerSeen) Fail(1, "this is not a settings file");
    keys_ = std::move(parsed.keys_);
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

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ERegistryError(QString("The settings could not be saved to \"%1\": %2").arg(path, f.errorString()));
}

} // namespace

void TRegistry::Load()
{
    loadProblem_.clear();
    keys_.clear();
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
        QFile::rename(filePath_, aside);
        loadProblem_ += QString("\nThe damaged file was kept as \"%1\".").arg(aside);
    }
    if (QFileInfo::exists(backup)) {
        try {
            FromText(ReadWholeFile(backup));
            if (mainExists) loadProblem_ += "\nThe last good copy of the settings is used.";
            // Put the good copy back in place so the next start reads it.
            WriteWholeFile(filePath_, ToText().toUtf8());
            return;
        } catch (const ERegistryError& e) {
            keys_.clear();
            if (mainExists) loadProblem_ += "\nThe copy kept beside it cannot be read either; defaults are used.";
            else loadProblem_ = QString::fromStdString(e.what());
        }
    } else if (mainExists) {
        loadProblem_ += "\nDefaults are used.";
    }
}

void TRegistry::Save()
{
    if (filePath_.isEmpty()) return;
    // The file first, then the same text as the copy kept beside it: each
    // rename is atomic, so at any moment at least one of the two is whole.
    const QByteArray bytes = ToText().toUtf8();
    WriteWholeFile(filePath_, bytes);
    WriteWholeFile(filePath_ + ".bak", bytes);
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

#include <QWidget>

namespace kelro {

void SaveFormPosition(QWidget* form, TStRegIni& store)
{
    if (!form) return;
    QPoint p = form->pos();
    if (p.x() < 0 || p.y() < 0) {
        if (p.x() < 0) p.setX(1);
        if (p.y() < 0) p.setY(1);
        form->move(p);
    }
    store.WriteInteger("Left", p.x());
    store.WriteInteger("Top", p.y());
}

void RestoreFormPosition(QWidget* control, TStRegIni& store)
{
    if (!control) return;
    const QPoint p = control->pos();
    control->move(store.ReadInteger("Left", p.x()), store.ReadInteger("Top", p.y()));
}

} // namespace kelro
