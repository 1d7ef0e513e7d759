#!/usr/bin/env python3
"""The user's PATH (HKCU\\Environment, value Path) as a registry file that regedit imports
or exports, for values of any length and either string type.

  env_path_reg.py write TYPE VALUE FILE   FILE sets Path to VALUE as TYPE (REG_SZ or
                                          REG_EXPAND_SZ); TYPE "absent" deletes it
  env_path_reg.py read FILE               prints "TYPE VALUE" of Path in an export of
                                          HKEY_CURRENT_USER\\Environment, or "absent"
"""
import re
import sys

KEY = "[HKEY_CURRENT_USER\\Environment]"


def write(kind, value, path):
    if kind == "absent":
        line = '"Path"=-'
    elif kind == "REG_SZ":
        line = '"Path"="%s"' % value.replace("\\", "\\\\").replace('"', '\\"')
    elif kind == "REG_EXPAND_SZ":
        data = (value + "\0").encode("utf-16-le")
        line = '"Path"=hex(2):' + ",".join("%02x" % b for b in data)
    else:
        sys.exit("env_path_reg.py: unknown type " + kind)
    text = "Windows Registry Editor Version 5.00\r\n\r\n%s\r\n%s\r\n\r\n" % (KEY, line)
    with open(path, "wb") as out:
        out.write(b"\xff\xfe" + text.encode("utf-16-le"))


def read(path):
    raw = open(path, "rb").read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode()
    text = re.sub(r"\\\r?\n\s*", "", text)  # continued lines
    inside = False
    for line in text.splitlines():
        if line.startswith("["):
            inside = line.strip().lower() == KEY.lower()
            continue
        if not inside or not line.lower().startswith('"path"='):
            continue
        data = line[len('"path"='):]
        if data.startswith('"'):
            value = re.sub(r'\\(.)', r"\1", data[1:-1])
            return "REG_SZ " + value
        match = re.match(r"hex\(2\):(.*)", data)
        if match:
            raw = bytes(int(b, 16) for b in match.group(1).split(",") if b.strip())
            return "REG_EXPAND_SZ " + raw.decode("utf-16-le").rstrip("\0")
        return "OTHER " + data
    return "absent"


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        print(read(sys.argv[2]))
