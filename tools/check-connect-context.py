#!/usr/bin/env python3
"""Fails when a window source connects a signal to a function object (a
lambda, a std::function, a function pointer) without a context object, or
starts a single-shot timer on one without it.

Without a context the connection lives as long as the sender: when the
objects the function touches are gone first, the next signal runs it on
freed memory. With a context (connect(sender, signal, context, functor))
Qt drops the connection when the context is destroyed, so the context must
be an object that lives at least as long as what the function touches.

    check-connect-context.py <root> <folder>...

Prints "file:line: text" for each such call and exits 1 when there is one.
"""
import os
import re
import sys

CALL = re.compile(r"\b(?:(QObject)\s*::\s*)?(connect|singleShot)\s*\(")
# A signal argument: a member pointer, Qt's overload helpers or SIGNAL().
SIGNAL_ARG = re.compile(r"^(&|qOverload\b|QOverload\b|static_cast\b|SIGNAL\s*\()")
# A template's argument list whose commas must not split the call's.
TEMPLATE_OPEN = re.compile(r"\b(qOverload|QOverload|qConstOverload|qNonConstOverload|static_cast|const_cast)\s*$")
STRING_SLOT = re.compile(r"^(SLOT|SIGNAL)\s*\(")
EXTENSIONS = (".cpp", ".h", ".hpp")


def strip_comments_and_strings(text):
    """The text with comments and literals blanked out (newlines kept), so
    neither a parenthesis in a string nor a commented-out call counts."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "".join(ch if ch == "\n" else " " for ch in text[i + 2:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def arguments(text, start):
    """The top-level arguments of the call whose "(" is at start, or None
    when it is not closed."""
    depth, args, begin = 0, [], start + 1
    brackets = {"(": ")", "[": "]", "{": "}"}
    stack = []
    i = start
    while i < len(text):
        c = text[i]
        if c in brackets:
            stack.append(brackets[c])
        elif c == "<" and TEMPLATE_OPEN.search(text, max(0, i - 40), i):
            # qOverload<int, bool>: the comma is not between arguments.
            stack.append(">")
        elif c in ")]}>" and (c != ">" or (stack and stack[-1] == ">")):
            if not stack or stack[-1] != c:
                return None
            stack.pop()
            if not stack:
                args.append(text[begin:i].strip())
                return args
        elif c == "," and len(stack) == 1:
            args.append(text[begin:i].strip())
            begin = i + 1
        i += 1
    return None


def no_context(kind, args):
    if kind == "connect":
        # connect(sender, signal, functor): the form with no context. The
        # three-argument string form names its slot with SLOT() or SIGNAL().
        return (len(args) == 3 and SIGNAL_ARG.match(args[1]) is not None
                and STRING_SLOT.match(args[2]) is None)
    # QTimer::singleShot(msec, functor) and (msec, timerType, functor); the
    # forms with a receiver or a context have one more argument.
    if len(args) == 2:
        return not args[1].startswith('"') and STRING_SLOT.match(args[1]) is None
    if len(args) == 3:
        return re.match(r"^(Qt\s*::\s*)?(PreciseTimer|CoarseTimer|VeryCoarseTimer)\b", args[1]) is not None
    return False


def scan(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        source = f.read()
    lines = source.splitlines()
    text = strip_comments_and_strings(source)
    found = []
    for m in CALL.finditer(text):
        # A call of a member of another class (socket.connect(...),
        # QTimer::singleShot is the one member form that counts).
        before = text[:m.start()].rstrip()
        if m.group(2) == "singleShot" and not re.search(r"QTimer\s*::\s*$", text[:m.start(2)]):
            continue
        if m.group(2) == "connect" and not m.group(1) and (before.endswith(".") or before.endswith("->")):
            continue
        args = arguments(text, m.end() - 1)
        if args is None or not no_context(m.group(2), args):
            continue
        line = text.count("\n", 0, m.start()) + 1
        found.append((line, lines[line - 1].strip()))
    return found


def main():
    if len(sys.argv) < 3:
        print("usage: check-connect-context.py <root> <folder>...", file=sys.stderr)
        return 2
    root = sys.argv[1]
    violations, scanned = [], 0
    for folder in sys.argv[2:]:
        for base, _dirs, files in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(files):
                if not name.endswith(EXTENSIONS):
                    continue
                path = os.path.join(base, name)
                scanned += 1
                for line, text in scan(path):
                    violations.append(f"{os.path.relpath(path, root)}:{line}: {text}")
    if violations:
        print(f"Connections to a function object without a context object ({len(violations)} calls):")
        for v in violations:
            print("  " + v)
        print("Pass the object whose life bounds what the function touches: "
              "connect(sender, signal, context, functor), QTimer::singleShot(msec, context, functor).")
        return 1
    print(f"{scanned} sources checked; every connection to a function object has a context object")
    return 0


if __name__ == "__main__":
    sys.exit(main())
