"""Compares, cell by cell, what workbook_dump reads from each corpus file with LibreOffice's reading
of the same sheet (its CSV export), and prints the counts. Run by tools/workbook-corpus.sh.

usage: compare.py FILES_DIR LIBREOFFICE_CSV_DIR WORKBOOK_DUMP [REPORT]"""
import csv, datetime, os, re, subprocess, sys, collections, warnings

warnings.simplefilter('ignore')

files_dir, lo_dir, dump = sys.argv[1:4]
report = open(sys.argv[4], 'w', encoding='utf-8') if len(sys.argv) > 4 else None


def first_sheet(path):
    """The sheet read: "Sheet1" when the workbook has one, else its first sheet."""
    names = []
    try:
        if open(path, 'rb').read(2) == b'PK':
            import openpyxl
            names = openpyxl.load_workbook(path, read_only=True).sheetnames
        else:
            import xlrd
            names = xlrd.open_workbook(path, on_demand=True).sheet_names()
    except Exception:
        pass
    for n in names:
        if n.lower() == 'sheet1':
            return n
    return names[0] if names else 'Sheet1'


def ours(path, sheet):
    p = subprocess.run([dump, path, sheet], capture_output=True, timeout=120)
    text = p.stdout.decode('utf-8', 'replace')
    if p.returncode not in (0, 2):
        return 'crash', f'exit {p.returncode}'
    if text.startswith('REFUSED\t'):
        return 'refused', text[8:].strip()
    rows = {}
    for line in text.split('\n'):
        if not line:
            continue
        parts = line.split('\t')
        cells = [re.sub(r'\\(.)', lambda m: {'t': '\t', 'n': '\n', 'r': '\r', '\\': '\\'}[m.group(1)], c) for c in parts[1:]]
        rows[int(parts[0])] = cells
    return 'read', rows


def theirs(path, sheet):
    base = os.path.splitext(os.path.basename(path))[0]
    for name in (f'{base}-{sheet}.csv', f'{base}.csv'):
        p = os.path.join(lo_dir, name)
        if os.path.exists(p):
            with open(p, encoding='utf-8', errors='replace', newline='') as f:
                return {i + 1: r for i, r in enumerate(csv.reader(f, delimiter='\t', quotechar='"'))}
    return None


DATE_FORMATS = ['%Y-%m-%d', '%m/%d/%y', '%m/%d/%Y', '%d/%m/%Y', '%Y/%m/%d', '%d-%b-%Y', '%d-%b-%y', '%Y年%m月%d日',
                '%Y-%m-%d %H:%M:%S', '%Y-%m-%d %H:%M', '%m/%d/%y %H:%M', '%m/%d/%Y %H:%M:%S', '%m/%d/%Y %H:%M',
                '%d.%m.%Y', '%b %d, %Y', '%d %B %Y', '%B %d, %Y', '%A, %B %d, %Y', '%d-%b', '%b-%y', '%m/%d/%y %I:%M %p',
                '%Y年%m月', '%m月%d日', '%Y-%m', '%d/%m/%y', '%m-%d-%y', '%d.%m.%y']


def as_day(text):
    t = text.strip()
    for fmt in DATE_FORMATS:
        try:
            return datetime.datetime.strptime(t, fmt).date()
        except ValueError:
            pass
    return None


def number(text):
    t = text.strip().replace(',', '').replace('¥', '').replace('$', '').replace('€', '').replace('￥', '')
    if t.endswith('%'):
        try:
            return float(t[:-1]) / 100
        except ValueError:
            return None
    try:
        return float(t)
    except ValueError:
        return None


def serial(text):
    """A date and time LibreOffice shows, as the serial day it stands for (1900 system)."""
    t = text.strip()
    for fmt in DATE_FORMATS:
        try:
            d = datetime.datetime.strptime(t, fmt)
        except ValueError:
            continue
        return (d - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
    return None


_stored = {}


def stored(path, sheet, r, c):
    """The result the file stored for a formula cell, read by xlrd or openpyxl, or None when the
    cell holds no formula (or the file cannot be read so)."""
    if path not in _stored:
        cells = {}
        try:
            if open(path, 'rb').read(2) == b'PK':
                import openpyxl
                f = openpyxl.load_workbook(path, data_only=False)[sheet]
                v = openpyxl.load_workbook(path, data_only=True)[sheet]
                for row in f.iter_rows():
                    for cell in row:
                        if isinstance(cell.value, str) and cell.value.startswith('=') or cell.data_type == 'f':
                            cells[(cell.row, cell.column - 1)] = v.cell(cell.row, cell.column).value
            else:
                import xlrd
                b = xlrd.open_workbook(path)
                sh = b.sheet_by_name(sheet)
                for rr in range(sh.nrows):
                    for cc in range(sh.ncols):
                        cells[(rr + 1, cc)] = sh.cell_value(rr, cc)
        except Exception:
            pass
        _stored[path] = cells
    return _stored[path].get((r, c), None)


def same(mine, lo):
    """'same', 'shown' (ours is LibreOffice's number rounded as its format shows it), 'day' (the
    same day, LibreOffice showing it in its format), or None."""
    if mine == lo:
        return 'same'
    if mine.strip() == lo.strip():
        return 'same'
    a, b = number(mine), number(lo)
    if a is not None and b is not None:
        if abs(a - b) <= 1e-9 * max(1.0, abs(b)):
            return 'same'
        m = re.fullmatch(r'-?\d+\.(\d{2,4})', mine.strip())
        if m and abs(a - b) <= 0.5 * 10 ** -len(m.group(1)) + 1e-12:
            return 'shown'
    if re.fullmatch(r'\d{4}-\d{2}-\d{2}', mine.strip()):
        d = as_day(lo)
        if d and d.isoformat() == mine.strip():
            return 'day'
    # A time-of-day format LibreOffice shows as the whole moment: the same serial.
    if a is not None and serial(lo) is not None and abs(a - serial(lo)) < 1e-5:
        return 'serial'
    # Line breaks: LibreOffice reads a carriage return in a text as a line feed.
    if mine.replace('\r\n', '\n').replace('\r', '\n') == lo.replace('\r\n', '\n').replace('\r', '\n'):
        return 'line breaks'
    return None


counts = collections.Counter()
cells = collections.Counter()
for name in sorted(os.listdir(files_dir)):
    path = os.path.join(files_dir, name)
    sheet = first_sheet(path)
    lo = theirs(path, sheet)
    try:
        state, got = ours(path, sheet)
    except subprocess.TimeoutExpired:
        state, got = 'crash', 'timeout'
    if state == 'crash':
        counts['crash'] += 1
        verdict = f'CRASH {got}'
    elif lo is None:
        counts['LibreOffice cannot open; ours ' + state] += 1
        verdict = f'LibreOffice cannot open; ours {state} {got if state == "refused" else ""}'
    elif state == 'refused':
        counts['refused, LibreOffice opens'] += 1
        verdict = f'REFUSED {got}'
    else:
        differ = []
        kinds = collections.Counter()
        numbers = sorted(got)
        last = max([r for r, c in lo.items() if any(x.strip() for x in c)] or [0])
        if numbers and numbers[0] >= 1:
            rows = range(numbers[0], max(last, numbers[-1]) + 1)
        else:
            rows = []
        for r in rows:
            mine = got.get(r, [])
            theirs_row = lo.get(r, [])
            for c in range(max(len(mine), len(theirs_row))):
                a = mine[c] if c < len(mine) else ''
                b = theirs_row[c] if c < len(theirs_row) else ''
                if a == '<uncomputed>':
                    kinds['uncomputed'] += 1
                    continue
                k = same(a, b)
                if k is None:
                    kept = stored(path, sheet, r, c)
                    xlsx = open(path, 'rb').read(2) == b'PK'
                    # xlrd cannot tell formulas: a day LibreOffice shows is never put down to its reading.
                    if kept is not None and (xlsx or as_day(b) is None) and same(a, str(kept)) is not None:
                        k = ('stored formula result, LibreOffice recomputes' if xlsx
                             else 'as xlrd reads the stored value')
                if k is None:
                    differ.append((r, c, a, b))
                else:
                    kinds[k] += 1
        cells.update(kinds)
        cells['differ'] += len(differ)
        if differ:
            counts['read, cells differ'] += 1
            verdict = 'DIFFER ' + '; '.join(f'R{r}C{c + 1} ours {a!r} LibreOffice {b!r}' for r, c, a, b in differ[:4])
        else:
            counts['read the same'] += 1
            verdict = 'same ' + ', '.join(f'{k} {v}' for k, v in sorted(kinds.items()))
    if report:
        report.write(f'{name}\t[{sheet}]\t{verdict}\n')
print('files:', sum(counts.values()))
for k, v in sorted(counts.items()):
    print(f'  {k}: {v}')
print('cells:', ', '.join(f'{k} {v}' for k, v in sorted(cells.items())))
