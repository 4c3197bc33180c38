"""Adds to the corpus the layouts other producers give the same workbooks: archives whose entries
lie in another order than their directory (with other local times, bytes after the end), Excel
2013's x15:workbookPr after the real one, Tencent Docs' empty cells, an upper-case workbook stream,
a compound file whose last sector is cut short. Run by tools/workbook-corpus.sh."""
import os, re, struct, sys, zipfile, zlib

files = sys.argv[1]


def relaid(src, dst, edit=None):
    """Rewrites an archive: the entries' data in reverse order, local headers with another time,
    the directory in the original order, bytes after the end record."""
    with zipfile.ZipFile(src) as z:
        items = [(i.filename, z.read(i.filename)) for i in z.infolist()]
    if edit:
        items = [(n, edit(n, d)) for n, d in items]
    out = bytearray()
    offsets = {}
    meta = {}
    for name, data in reversed(items):
        comp = zlib.compressobj(6, zlib.DEFLATED, -15)
        packed = comp.compress(data) + comp.flush()
        crc = zlib.crc32(data)
        n = name.encode()
        offsets[name] = len(out)
        meta[name] = (crc, len(packed), len(data))
        out += struct.pack('<IHHHHHIIIHH', 0x04034B50, 20, 0, 8, 0x1111, 0x2222, crc, len(packed), len(data), len(n), 0) + n + packed
    cd = len(out)
    for name, _ in items:
        crc, c, u = meta[name]
        n = name.encode()
        out += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 20, 20, 0, 8, 0x6000, 0x5821, crc, c, u, len(n), 0, 0, 0, 0, 0,
                           offsets[name]) + n
    out += struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, len(items), len(items), len(out) - cd, cd, 0) + b'\0' * 64
    open(dst, 'wb').write(out)


def rename_stream(src, dst, old, new):
    data = bytearray(open(src, 'rb').read())
    o, n = old.encode('utf-16-le'), new.encode('utf-16-le')
    at = data.find(o + b'\0\0')
    if at < 0:
        return
    data[at:at + len(n)] = n
    open(dst, 'wb').write(data)


def cut_last_sector(src, dst):
    """Cuts the file where its workbook stream's data ends, when that stream's last sector is the file's."""
    data = open(src, 'rb').read()
    shift = struct.unpack_from('<H', data, 0x1E)[0]
    size = 1 << shift
    nfat = struct.unpack_from('<I', data, 0x2C)[0]
    fat_sectors = [struct.unpack_from('<I', data, 0x4C + 4 * i)[0] for i in range(min(nfat, 109))]
    fat = []
    for s in fat_sectors:
        fat += struct.unpack_from(f'<{size // 4}I', data, (s + 1) * size)
    def chain(start):
        out, s = [], start
        while s < 0xFFFFFFFA and len(out) <= len(fat):
            out.append(s)
            s = fat[s]
        return out
    directory = b''.join(data[(s + 1) * size:(s + 2) * size] for s in chain(struct.unpack_from('<I', data, 0x30)[0]))
    for e in range(0, len(directory), 128):
        name = directory[e:e + 64].decode('utf-16-le', 'ignore').split('\0')[0]
        if name in ('Workbook', 'Book'):
            start, length = struct.unpack_from('<II', directory, e + 116)
            sectors = chain(start)
            last = sectors[-1]
            if (last + 2) * size != len(data) or length % size == 0 or length < 4096:
                return
            open(dst, 'wb').write(data[:(last + 1) * size + length % size])
            return


for name in sorted(os.listdir(files)):
    path = os.path.join(files, name)
    base, ext = os.path.splitext(path)
    if name.endswith('.lo.xlsx') and not name.startswith('income-3000'):
        relaid(path, base + '-relaid.xlsx')
    if name == 'income-1904.lo.xlsx':
        def x15(n, d):
            if n == 'xl/workbook.xml':
                ext = (b'<extLst><ext uri="{140A7094-0E35-4892-8432-C4D2E57EDEB5}" '
                       b'xmlns:x15="http://schemas.microsoft.com/office/spreadsheetml/2010/11/main">'
                       b'<x15:workbookPr chartTrackingRefBase="1"/></ext></extLst>')
                d = d.replace(b'</workbook>', ext + b'</workbook>')
            return d
        relaid(path, base + '-x15.xlsx', x15)
    if name == 'income.lo.xlsx':
        def tencent(n, d):
            if n.startswith('xl/worksheets/'):
                d = re.sub(rb'(<row r="(\d+)"[^>]*>.*?)</row>',
                           lambda m: m.group(1) + b'<c r="H' + m.group(2) + b'" t="s"/></row>', d, flags=re.S)
            return d
        relaid(path, base + '-tencent.xlsx', tencent)
    if name.endswith('.lo97.xls'):
        rename_stream(path, base + '-upper.xls', 'Workbook', 'WORKBOOK')
        cut_last_sector(path, base + '-cut.xls')
