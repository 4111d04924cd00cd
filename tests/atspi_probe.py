#!/usr/bin/python3
# Reads the running test program through the AT-SPI bus, as a screen reader does, and prints one
# line per object of interest: "role|name|description|text". With "type ROW COL TEXT" it also
# writes TEXT into the table cell through the editable-text interface.
import sys
import pyatspi


def text_of(acc):
    try:
        t = acc.queryText()
        return t.getText(0, -1)
    except Exception:  # noqa: BLE001 - no text interface
        return ""


def walk(acc, depth=0):
    if acc is None or depth > 40:
        return
    yield acc
    for i in range(acc.childCount):
        if acc.getRoleName() == "table":
            return
        yield from walk(acc.getChildAtIndex(i), depth + 1)


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    app = None
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == sys.argv[1]:
            app = a
    if app is None:
        print("no application", sys.argv[1])
        return 2
    table = None
    for acc in walk(app):
        role = acc.getRoleName()
        if role == "table":
            table = acc
        if role in ("label", "table") or acc.name == "Bande étalonnée":
            print("%s|%s|%s|%s" % (role, acc.name, acc.description, text_of(acc)))
    if len(sys.argv) > 2 and sys.argv[2] == "type" and table is not None:
        row, col, value = int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
        cell = table.queryTable().getAccessibleAt(row, col)
        print("header|%s" % table.queryTable().getColumnHeader(col).name)
        print("rowheader|%s" % table.queryTable().getRowHeader(row).name)
        try:
            cell.queryEditableText().insertText(0, value, len(value))
        except Exception as e:  # noqa: BLE001 - reported to the test, which fails on it
            print("error|%r" % (e,))
        print("cell|%s|%s" % (cell.name, text_of(cell)))
    return 0


sys.exit(main())
