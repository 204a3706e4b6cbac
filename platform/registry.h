#pragma once
// The program's own registry: a tree of keys holding typed values, kept in one
// text file in the form of a registry export. Key and value names are kept
// exactly as written ("/", "&", "?", trailing blanks included) and matched
// without regard to case, as the Windows registry does. QSettings is not used
// because it splits names at "/" and "\", is case-sensitive and loses kinds.
//
// File form:
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Maker\Product]
//   "Name"="text"            (\\ and \" escaped; \r and \n escaped too)
//   "Count"=dword:0000002a
//   "Rate"=hex:00,00,00,00,00,00,f0,3f
//
// Changes are saved in bursts: the first change made while the program's
// event loop runs asks for one save when control returns to the loop, and
// every change made until then goes with it (a window that opens or closes
// sets dozens of values; each save writes the whole file twice). Flush()
// saves at once what is waiting, as window close and program end do, and
// the registry's destructor saves what is still waiting. Without an
// application object (tools, benchmarks) every change is saved at once. A
// save writes a temporary file in the same folder and renames it over the
// old one (through a symbolic link, keeping the file's permissions), and
// keeps the same text beside it as "<file>.bak".
// A file that cannot be read whole is refused: it is moved aside as
// "<file>.damaged" (never deleted) and the last good copy is loaded instead.
//
// A save that fails (a read-only or full folder) loses nothing in memory:
// the tree keeps the change for the rest of the run, SaveProblem() says why
// the file is behind, and the problem handler is told once. Reading costs
// time in proportion to the file's size whatever its shape (deep keys, keys
// with many values, long binary values).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kelro {

// A registry file that cannot be read, or a save that failed.
class ERegistryError : public std::runtime_error {
public:
    explicit ERegistryError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

enum class RegKind { DWord, String, Binary };

struct RegValue {
    RegKind Kind = RegKind::String;
    uint32_t DWord = 0;
    QString Text;
    QByteArray Bytes;

    static RegValue FromDWord(uint32_t v) { RegValue r; r.Kind = RegKind::DWord; r.DWord = v; return r; }
    static RegValue FromString(const QString& s) { RegValue r; r.Kind = RegKind::String; r.Text = s; return r; }
    static RegValue FromBinary(const QByteArray& b) { RegValue r; r.Kind = RegKind::Binary; r.Bytes = b; return r; }
    bool operator==(const RegValue& o) const;
};

// The root every key path lives under, as written in the file.
inline constexpr const char* RegistryRootName = "HKEY_CURRENT_USER";

class TRegistry {
public:
    // An empty file path keeps the tree in memory only (never saved).
    explicit TRegistry(const QString& filePath = QString());
    virtual ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Reads the file (absent file: empty tree). A damaged file is refused as
    // described above; what happened is kept in LoadProblem().
    void Load();
    // Empty when the last Load() read the file cleanly.
    const QString& LoadProblem() const { return loadProblem_; }
    const QString& FilePath() const { return filePath_; }

    // Empty while the last save succeeded. Otherwise why the file is
    // behind, and that changes last only until the program ends; cleared by
    // the next save that succeeds.
    const QString& SaveProblem() const { return saveProblem_; }
    // Told the SaveProblem() text once when saving starts failing, and once
    // more only after a save succeeded in between. Never told from the
    // destructor.
    using ProblemHandler = std::function<void(const QString& message)>;
    void SetSaveProblemHandler(ProblemHandler handler);

    // Key paths are relative to HKEY_CURRENT_USER, parts separated by "\".
    bool KeyExists(const QString& path) const;
    void CreateKey(const QString& path);
    // Deletes the key with every sub-key; true when something was deleted.
    bool DeleteKey(const QString& path);
    QStringList SubKeys(const QString& path) const;   // direct children, names as written
    QStringList ValueNames(const QString& path) const;

    std::optional<RegValue> Read(const QString& path, const QString& name) const;
    // Creates the key when needed; the change is saved with its burst.
    void Write(const QString& path, const QString& name, const RegValue& value);
    bool DeleteValue(const QString& path, const QString& name);

    // Number of value writes that reached the tree since creation; lets tests
    // see that unchanged settings are not written.
    int WriteCount() const { return writeCount_; }

    // Saves now the changes waiting for their burst to end (see the top of
    // this file); nothing happens when none are waiting. A failure is kept
    // in SaveProblem() and told as any other.
    void Flush();
    bool SavePending() const { return savePending_; }
    // Number of saves tried since creation (each writes the file and its
    // copy); lets tests see that a burst of changes is saved once.
    int SaveCount() const { return saveCount_; }

    // The whole tree in file form. A key without values is written only when
    // it has no sub-keys: the sub-keys' lines bring it back.
    QString ToText() const;
    // Parses text in file form; raises ERegistryError with the line number of
    // the first fault.
    void FromText(const QString& text);

protected:
    // The file system, as the registry uses it; a test replaces these to
    // meet a folder that refuses writes whoever runs it. The base destructor
    // can only reach its own versions: a class replacing them calls Flush()
    // in its destructor.
    // Writes the whole file atomically; raises ERegistryError.
    virtual void WriteFile(const QString& path, const QByteArray& bytes);
    // Renames a file; false with the reason when it cannot.
    virtual bool MoveFile(const QString& from, const QString& to, QString& why);

private:
    struct Key;
    struct KeyPool;

    void Clear();
    Key* Find(const QString& path) const;
    Key* Ensure(QStringView path);
    void Changed();
    void Save();
    void SaveFailed(const QString& why);

    QString filePath_;
    QString loadProblem_;
    QString saveProblem_;
    bool problemTold_ = false;
    ProblemHandler problemHandler_;
    std::unique_ptr<KeyPool> pool_;
    Key* root_ = nullptr;  // HKEY_CURRENT_USER itself
    int writeCount_ = 0;
    int saveCount_ = 0;
    bool savePending_ = false;
    // Receives the queued end-of-burst save; with it dies any save still
    // queued for a registry that is gone.
    std::unique_ptr<QObject> burstContext_;
};

// Normalises a key path: blank parts and leading/trailing "\" removed.
QString NormalRegistryPath(const QString& path);

// The process-wide registry (created on first use from the per-user config
// folder). Tests replace it with one in a temporary folder.
TRegistry& Registry();
// Installs a registry as the process-wide one; returns the previous one.
std::shared_ptr<TRegistry> SetRegistry(std::shared_ptr<TRegistry> registry);
// File of the registry in the user's config folder.
QString DefaultRegistryFile();

} // namespace kelro

namespace kelro {

// Typed access to the registry through one current sub-key, the way every
// settings user works: choose the key, then read or write values by name.
// Reads never fail: an absent value, or one of the wrong kind, gives the
// default. Writes create the key when needed.
class TStRegIni {
public:
    explicit TStRegIni(TRegistry& registry);
    virtual ~TStRegIni() = default;

    // A path below HKEY_CURRENT_USER, parts separated by "\".
    void SetCurSubKey(const QString& path) { curSubKey_ = NormalRegistryPath(path); }
    const QString& CurSubKey() const { return curSubKey_; }

    bool ReadBoolean(const QString& name, bool defaultValue) const;
    int32_t ReadInteger(const QString& name, int32_t defaultValue) const;
    QString ReadString(const QString& name, const QString& defaultValue) const;
    // 8-byte IEEE double, stored as binary; a value that is not 8 bytes or not
    // finite gives the default.
    double ReadFloat(const QString& name, double defaultValue) const;
    int32_t ReadDate(const QString& name, int32_t defaultValue) const;  // day number
    bool ValueExists(const QString& name) const;

    void WriteBoolean(const QString& name, bool value);
    void WriteInteger(const QString& name, int32_t value);
    void WriteString(const QString& name, const QString& value);
    void WriteFloat(const QString& name, double value);
    void WriteDate(const QString& name, int32_t value);

    // Paths of the next three are full paths below HKEY_CURRENT_USER.
    void CreateKey(const QString& path);
    bool KeyExists(const QString& path) const;
    // Deletes the key with all its sub-keys.
    void DeleteKey(const QString& path);

    TRegistry& Backend() const { return registry_; }

private:
    TRegistry& registry_;
    QString curSubKey_;
};

} // namespace kelro
