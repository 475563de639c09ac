#!/usr/bin/python3
"""Prints the instance record of a shared-memory object as KEY=VALUE lines.

The object holds the 164-byte record, then a 4-byte started word. The
record: tag, session, process, thread, window (32-bit each), the UTC start
time (seven 16-bit values) and the user name (64 UTF-16 units), little-endian.

The object's name is the instance name, " - U" and the user id, then "-"
and the 32-bit FNV-1a hash of the instance folder in hexadecimal.

  read-instance-record.py FOLDER INSTANCE      the record's fields
  read-instance-record.py --path FOLDER INSTANCE   the object's path only
"""
import os
import stat
import struct
import sys


def object_path(folder, instance):
    digest = 2166136261
    for byte in folder.encode("utf-8"):
        digest = ((digest ^ byte) * 16777619) & 0xFFFFFFFF
    return "/dev/shm/%s - U%d-%08x" % (instance.replace("/", "_"), os.geteuid(), digest)


if sys.argv[1] == "--path":
    print(object_path(sys.argv[2], sys.argv[3]))
    sys.exit(0)
path = object_path(sys.argv[1], sys.argv[2])
info = os.stat(path)
with open(path, "rb") as memory:
    data = memory.read()
print("mode=%o" % stat.S_IMODE(info.st_mode))
print("owner=%d" % info.st_uid)
print("size=%d" % len(data))
if len(data) != 168:
    sys.exit(1)
tag, session, process, thread, window = struct.unpack_from("<4sIIII", data, 0)
time = struct.unpack_from("<7H", data, 20)
user = data[34:34 + 128].decode("utf-16-le").split("\0")[0]
started = struct.unpack_from("<I", data, 164)[0]
print("started=%d" % started)
print("tag=%s" % tag.decode("latin-1"))
print("session=%d" % session)
print("pid=%d" % process)
print("thread=%d" % thread)
print("window=%d" % window)
print("year=%d" % time[0])
print("user=%s" % user)
