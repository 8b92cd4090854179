#!/usr/bin/python3
"""An independent strict reader of order documents (*.mgr) and other FDB text files.

Prints the file as JSON: options, table and field declarations, records (with each value's
declared byte length, when it has one, and the value typed by its field's declaration) and the
trailer. Fails (exit 2, reason on stderr) when the bytes do not follow the form exactly: every
section preceded by an empty line, CR LF line ends, string lengths in code page 1250 bytes.
"""
import json
import sys


class FormError(Exception):
    pass


def read(path):
    data = open(path, "rb").read()
    pos = 0
    out = {"options": {}, "tables": [], "fields": [], "records": [], "trailer": ""}
    types = {}

    def expect(b):
        nonlocal pos
        if data[pos:pos + len(b)] != b:
            raise FormError(f"expected {b!r} at byte {pos}, found {data[pos:pos + 30]!r}")
        pos += len(b)

    def line():
        nonlocal pos
        end = data.find(b"\r\n", pos)
        if end < 0:
            raise FormError(f"line without CR LF at byte {pos}")
        s = data[pos:end]
        pos = end + 2
        return s

    def keyed(key):
        s = line()
        if not s.startswith(key + b"="):
            raise FormError(f"expected key {key!r}, found {s!r}")
        return s[len(key) + 1:].decode("cp1250")

    while pos < len(data):
        if data[pos:pos + 1] == b"[":  # text after the last record: the trailer
            out["trailer"] = data[pos:].decode("cp1250")
            break
        expect(b"\r\n")
        section = line()
        if section == b"[Options]":
            out["options"] = {"Id": keyed(b"Id"), "HashCode": keyed(b"HashCode")}
        elif section == b"[Table]":
            out["tables"].append([keyed(k) for k in (b"NAME", b"SQLTABLENAME", b"KEYFIELDNAMES", b"SRCFILENAME")])
        elif section == b"[Field]":
            f = [keyed(k) for k in (b"Table", b"Name", b"DataType", b"Memo", b"Size", b"SqlFieldName")]
            out["fields"].append(f)
            types[(f[0].upper(), f[1].upper())] = f[2]
        elif section.startswith(b"[REC") and section.endswith(b"]"):
            table = section[5:-1].decode("cp1250") if section.startswith(b"[REC.") else ""
            values = []
            while pos < len(data) and data[pos:pos + 2] != b"\r\n" and data[pos:pos + 1] != b"[":
                eq = data.find(b"=", pos)
                if eq < 0:
                    raise FormError(f"value line without '=' at byte {pos}")
                key = data[pos:eq].decode("ascii")
                pos = eq + 1
                length = None
                if key.endswith(")") and "(" in key:
                    key, n = key[:-1].split("(", 1)
                    length = int(n)
                    raw = data[pos:pos + length]
                    if len(raw) != length:
                        raise FormError(f"value of {key} shorter than {length} bytes")
                    pos += length
                    expect(b"\r\n")
                else:
                    raw = line()
                text = raw.decode("cp1250")
                kind = types.get((table.upper(), key.upper()))
                if kind is None:
                    raise FormError(f"value of undeclared field {table}.{key}")
                if kind == "String" and length is None:
                    raise FormError(f"string {key} without its byte length")
                if kind != "String" and length is not None:
                    raise FormError(f"{kind} {key} with a byte length")
                if text == "":
                    value = None
                elif kind == "Float":
                    value = float(text)
                elif kind == "Integer":
                    value = int(text)
                else:
                    value = text
                values.append([key, length, value])
            out["records"].append([table, values])
        else:
            raise FormError(f"unknown section {section!r}")
    return out


def main():
    try:
        print(json.dumps(read(sys.argv[1]), ensure_ascii=False))
    except (FormError, UnicodeDecodeError, ValueError) as e:
        print(f"{sys.argv[1]}: {e}", file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
