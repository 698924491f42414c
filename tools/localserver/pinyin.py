"""Names as a server's people search finds them: by their characters, their
full pinyin (typed with or without blanks between syllables) and their
initials. The readings are the usual Mandarin ones of the Unihan database
(Debian package unicode-data), read once, by the first search; without it a
name is found by its characters only."""

import bz2
import glob
import io
import os
import re
import threading
import unicodedata
import zipfile

UNIHAN_DIRS = ("/usr/share/unicode", "/usr/share/unicode-data", "/usr/share/unicode/ucd")

_lock = threading.Lock()
_readings = None


def _unihan_text():
    for folder in UNIHAN_DIRS:
        path = os.path.join(folder, "Unihan_Readings.txt.bz2")
        if os.path.isfile(path):
            with bz2.open(path, "rt", encoding="utf-8") as f:
                return f.read()
        path = os.path.join(folder, "Unihan_Readings.txt")
        if os.path.isfile(path):
            with open(path, encoding="utf-8") as f:
                return f.read()
        for archive in glob.glob(os.path.join(folder, "Unihan*.zip")):
            with zipfile.ZipFile(archive) as z:
                if "Unihan_Readings.txt" in z.namelist():
                    return io.TextIOWrapper(z.open("Unihan_Readings.txt"), encoding="utf-8").read()
    return ""


def _toneless(syllable):
    """'lǚ' -> 'lu', 'wáng' -> 'wang': the letters without their marks."""
    plain = unicodedata.normalize("NFD", syllable)
    return "".join(c for c in plain if "a" <= c <= "z")


def readings():
    """{character: toneless syllable} of every character with a Mandarin reading."""
    global _readings
    with _lock:
        if _readings is None:
            table = {}
            for code, value in re.findall(r"^U\+([0-9A-F]+)\tkMandarin\t(\S+)", _unihan_text(), re.M):
                syllable = _toneless(value.lower())
                if syllable:
                    table[chr(int(code, 16))] = syllable
            _readings = table
        return _readings


def keys_of(name):
    """(name without blanks, full pinyin, initials), all lower case."""
    table = readings()
    pinyin = []
    initials = []
    for ch in name:
        if ch.isascii():
            if ch.isalnum():
                pinyin.append(ch.lower())
            continue
        syllable = table.get(ch)
        if syllable:
            pinyin.append(syllable)
            initials.append(syllable[0])
    return "".join(name.split()).lower(), "".join(pinyin), "".join(initials)


def matches(name, key):
    """True when the typed key finds the name by its characters, its full
    pinyin or its initials; blanks in the key do not count."""
    compact = "".join(key.split()).lower()
    if not compact:
        return False
    return any(compact in form for form in keys_of(name))
