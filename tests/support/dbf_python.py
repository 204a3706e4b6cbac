"""Reads and writes dBASE III tables with Debian's python3-dbf, an
implementation independent of ours, and prints what it finds as JSON.

  dbf_python.py dump TABLE    every record (deleted ones too), the fields and
                              the code page (byte 29) the table declares
  dbf_python.py dumps TABLE.. the same of several tables, as a list "tables"
  dbf_python.py write TABLE [CODEPAGE]
                              writes a table of known rows (in cp1252 unless
                              a Python codec name is given), then dumps it
  dbf_python.py recode TABLE CODEPAGE
                              writes the table anew in the code page, every
                              field and record (deletion marks too) as it
                              reads them, then dumps it
  dbf_python.py setall TABLE FIELD TEXT
                              writes TEXT into the character field FIELD of
                              every record not deleted (its "{n}" replaced by
                              the record's number from 1), in the code page
                              the table declares, then dumps it
  dbf_python.py pack TABLE    packs the table in place as python3-dbf does
                              (its header's bytes 12 to 31 kept), then dumps it
  dbf_python.py packs TABLE.. the same of several tables, dumped as "tables"
  dbf_python.py append TABLE VALUES
                              appends a row of the JSON list of values (dates
                              as "YYYYMMDD"), then dumps the table
  dbf_python.py recall TABLE ROW
                              takes the deletion mark off row ROW (from 0),
                              then dumps the table
  dbf_python.py delete TABLE ROW
                              marks row ROW (from 0) deleted, then dumps the
                              table
  dbf_python.py zap TABLE     removes every row as python3-dbf's zap does,
                              then dumps the table
  dbf_python.py dbfread TABLE..
                              each table as Debian's python3-dbfread reads it,
                              a second implementation that goes from the
                              header to the end mark (or the file's end)
                              whatever the count says: the count, and the
                              values of every record not deleted
  dbf_python.py codec CODEPAGE
                              Python's own reading of the code page's 256
                              bytes ("decode": code points, null where the
                              byte is unassigned) and its upper case within
                              it ("upper": the byte of each byte's capital,
                              the byte itself where the code page has none)
  dbf_python.py serve         answers requests, one a line on its input: a
                              JSON list of a mode above and its arguments;
                              each answered with one line of JSON, {"out":
                              what the mode prints} or {"error": why it
                              failed}, until its input ends. A test program
                              loads python3-dbf once so, not at every look.
"""
import datetime
import json
import os
import sys

import dbf


def value_of(v):
    if v is None:
        return None
    if isinstance(v, bool):
        return v
    if isinstance(v, (datetime.date,)):
        return v.strftime("%Y%m%d")
    if isinstance(v, (int, float)):
        return float(v)
    return str(v).rstrip(" ")


def dump(path):
    print(json.dumps(read(path)))


def dumps(*paths):
    print(json.dumps({"tables": [read(p) for p in paths]}))


def read(path):
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    fields = []
    for name in table.field_names:
        kind, length, decimals = table.field_info(name)[:3]
        fields.append([name.upper(), chr(kind), length, decimals])
    records = []
    for record in table:
        records.append({"deleted": bool(dbf.is_deleted(record)),
                        "values": [value_of(record[i]) for i in range(len(fields))]})
    codepage = table.codepage.code
    table.close()
    return {"fields": fields, "records": records, "codepage": codepage}


def write(path, codepage="cp1252"):
    table = dbf.Table(path, "NAME C(12); AMOUNT N(11,2); COUNT N(5,0); RATE N(12,8); "
                            "WHEN D; FLAG L; NOTE C(30)",
                      dbf_type="db3", codepage=codepage)
    table.open(dbf.READ_WRITE)
    rows = [
        ("Smith", 1234.56, 360, 6.5, datetime.date(2024, 2, 29), True, "first"),
        ("Deleted", -1.0, 1, 0.0, datetime.date(1999, 12, 31), False, "gone"),
        ("", None, None, None, None, None, ""),
        ("Müller", -98765.43, -42, 0.00541667, datetime.date(1600, 1, 1), False, "çà et là"),
        ("Deleted too", 0.0, 0, 0.0, None, True, ""),
        ("O\"Neil", 0.0, 0, 12.375, datetime.date(3999, 12, 31), True, "quote \" inside"),
    ]
    for row in rows:
        table.append(row)
    dbf.delete(table[1])
    dbf.delete(table[4])
    table.close()
    dump(path)


def recode(path, codepage):
    source = dbf.Table(path)
    source.open(dbf.READ_ONLY)
    specs = "; ".join(source.structure())
    rows = [(tuple(record), bool(dbf.is_deleted(record))) for record in source]
    source.close()
    # Made whole beside it, then put in its place: a text the code page
    # cannot hold leaves the table as it was.
    made = os.path.join(os.path.dirname(path), "recoded-" + os.path.basename(path))
    table = dbf.Table(made, specs, dbf_type="db3", codepage=codepage)
    table.open(dbf.READ_WRITE)
    try:
        for values, deleted in rows:
            table.append(values)
            if deleted:
                dbf.delete(table[-1])
    except BaseException:
        table.close()
        os.remove(made)
        raise
    table.close()
    os.replace(made, path)
    dump(path)


def pack(path):
    table = dbf.Table(path)
    table.open(dbf.READ_WRITE)
    table.pack()
    table.close()
    dump(path)


def packs(*paths):
    for path in paths:
        table = dbf.Table(path)
        table.open(dbf.READ_WRITE)
        table.pack()
        table.close()
    dumps(*paths)


def append(path, values):
    table = dbf.Table(path)
    table.open(dbf.READ_WRITE)
    row = []
    for name, value in zip(table.field_names, json.loads(values)):
        kind = table.field_info(name)[0]
        if chr(kind) == "D" and value is not None:
            value = datetime.datetime.strptime(value, "%Y%m%d").date()
        row.append(value)
    table.append(tuple(row))
    table.close()
    dump(path)


def recall(path, row):
    table = dbf.Table(path)
    table.open(dbf.READ_WRITE)
    dbf.undelete(table[int(row)])
    table.close()
    dump(path)


def delete(path, row):
    table = dbf.Table(path)
    table.open(dbf.READ_WRITE)
    dbf.delete(table[int(row)])
    table.close()
    dump(path)


def zap(path):
    table = dbf.Table(path)
    table.open(dbf.READ_WRITE)
    table.zap()
    table.close()
    dump(path)


def setall(path, field, text):
    table = dbf.Table(path)
    table.open(dbf.READ_WRITE)
    for number, record in enumerate(table, 1):
        if not dbf.is_deleted(record):
            with record:
                record[field.lower()] = text.replace("{n}", str(number))
    table.close()
    dump(path)


def dbfread_tables(*paths):
    import dbfread
    tables = []
    for path in paths:
        table = dbfread.DBF(path, char_decode_errors="replace")
        records = [[value_of(v) for v in record.values()] for record in table]
        tables.append({"count": table.header.numrecords, "records": records})
    print(json.dumps({"tables": tables}))


def codec(codepage):
    decode, upper = [], []
    for b in range(256):
        try:
            c = bytes([b]).decode(codepage)
        except UnicodeDecodeError:
            decode.append(None)
            upper.append(b)
            continue
        decode.append(ord(c))
        try:
            capital = c.upper().encode(codepage)
        except UnicodeEncodeError:
            capital = b""
        upper.append(capital[0] if len(capital) == 1 else b)
    print(json.dumps({"decode": decode, "upper": upper}))


MODES = {"dump": dump, "dumps": dumps, "write": write, "recode": recode,
         "setall": setall, "pack": pack, "packs": packs, "append": append, "recall": recall,
         "dbfread": dbfread_tables, "codec": codec, "delete": delete, "zap": zap}


def serve():
    import contextlib
    import io
    import traceback
    answers = sys.stdout
    while True:
        line = sys.stdin.buffer.readline()
        if not line:
            return
        printed, said = io.StringIO(), io.StringIO()
        try:
            request = json.loads(line.decode("utf-8", "surrogateescape"))
            with contextlib.redirect_stdout(printed), contextlib.redirect_stderr(said):
                MODES[request[0]](*request[1:])
            answer = {"out": printed.getvalue()}
        except BaseException:  # what a run of its own would have ended with
            answer = {"error": said.getvalue() + traceback.format_exc()}
        answers.write(json.dumps(answer) + "\n")
        answers.flush()


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve()
    else:
        MODES[sys.argv[1]](*sys.argv[2:])
