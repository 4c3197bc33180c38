"""Writes the corpus's source workbooks: flat ODF spreadsheets (for LibreOffice and Gnumeric to save
in every format), workbooks written by openpyxl, XlsxWriter and xlwt, and the variants made from
them as other producers lay their files out. Run by tools/workbook-corpus.sh."""
import os, sys, datetime, random

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
      'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" '
      'xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0" '
      'xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0"')

STYLES = '''<office:automatic-styles>
<number:date-style style:name="Niso"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
<number:date-style style:name="Ncn"><number:year number:style="long"/><number:text>年</number:text><number:month/><number:text>月</number:text><number:day/><number:text>日</number:text></number:date-style>
<number:date-style style:name="Nmdy"><number:month/><number:text>/</number:text><number:day/><number:text>/</number:text><number:year/></number:date-style>
<number:date-style style:name="Ndmy"><number:day number:style="long"/><number:text>-</number:text><number:month number:textual="true"/><number:text>-</number:text><number:year number:style="long"/></number:date-style>
<number:date-style style:name="Ndt"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:date-style>
<number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
<number:number-style style:name="N0"><number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
<number:number-style style:name="N4"><number:number number:decimal-places="4" number:min-decimal-places="4" number:min-integer-digits="1"/></number:number-style>
<number:currency-style style:name="Ncur"><number:currency-symbol number:language="zh" number:country="CN">¥</number:currency-symbol><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:currency-style>
<number:percentage-style style:name="Npct"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
''' + ''.join(f'<style:style style:name="c{n}" style:family="table-cell" style:data-style-name="{n}"/>'
              for n in ['Niso', 'Ncn', 'Nmdy', 'Ndmy', 'Ndt', 'N2', 'N0', 'N4', 'Ncur', 'Npct']) + '''
<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold" fo:color="#c00000"/></style:style>
</office:automatic-styles>'''


def esc(s):
    return s.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;').replace('"', '&quot;')


def cell(v):
    """None empty; str text; ('n', value, style); ('d', iso, style); ('f', formula, style, kind, value);
    ('b', bool); ('rich', [(text, bold)])"""
    if v is None:
        return '<table:table-cell/>'
    if isinstance(v, str):
        paras = ''.join(f'<text:p>{esc(p)}</text:p>' for p in v.split('\n'))
        return f'<table:table-cell office:value-type="string">{paras}</table:table-cell>'
    kind = v[0]
    if kind == 'n':
        st = f' table:style-name="c{v[2]}"' if len(v) > 2 and v[2] else ''
        return f'<table:table-cell{st} office:value-type="float" office:value="{v[1]}"><text:p>{v[1]}</text:p></table:table-cell>'
    if kind == 'd':
        st = v[2] if len(v) > 2 else 'Niso'
        return f'<table:table-cell table:style-name="c{st}" office:value-type="date" office:date-value="{v[1]}"><text:p>{v[1]}</text:p></table:table-cell>'
    if kind == 'f':
        _, formula, st, vt, val = v
        s = f' table:style-name="c{st}"' if st else ''
        if vt == 'string':
            return f'<table:table-cell{s} table:formula="of:={esc(formula)}" office:value-type="string" office:string-value="{esc(val)}"><text:p>{esc(val)}</text:p></table:table-cell>'
        if vt == 'date':
            return f'<table:table-cell{s} table:formula="of:={esc(formula)}" office:value-type="date" office:date-value="{val}"><text:p>{val}</text:p></table:table-cell>'
        return f'<table:table-cell{s} table:formula="of:={esc(formula)}" office:value-type="float" office:value="{val}"><text:p>{val}</text:p></table:table-cell>'
    if kind == 'b':
        return f'<table:table-cell office:value-type="boolean" office:boolean-value="{"true" if v[1] else "false"}"><text:p>{"TRUE" if v[1] else "FALSE"}</text:p></table:table-cell>'
    if kind == 'rich':
        spans = ''.join(f'<text:span text:style-name="T1">{esc(t)}</text:span>' if b else esc(t) for t, b in v[1])
        return f'<table:table-cell office:value-type="string"><text:p>{spans}</text:p></table:table-cell>'
    raise ValueError(v)


def fods(name, sheets, null_date=None, protected=False):
    body = ''
    for sname, rows in sheets:
        body += f'<table:table table:name="{esc(sname)}">' + ''.join(
            '<table:table-row>' + ''.join(cell(c) for c in r) + '</table:table-row>' for r in rows) + '</table:table>'
    calc = f'<table:calculation-settings><table:null-date table:date-value="{null_date}"/></table:calculation-settings>' if null_date else ''
    prot = ' table:structure-protected="true" table:protection-key="" ' if protected else ''
    doc = (f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document {NS} office:version="1.3" '
           f'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">{STYLES}'
           f'<office:body><office:spreadsheet{prot}>{calc}{body}</office:spreadsheet></office:body></office:document>')
    with open(os.path.join(out, name + '.fods'), 'w', encoding='utf-8') as f:
        f.write(doc)


H = ['日期', '收入类别', '金额', '账户名称', '家庭成员', '备注']
income = [H,
          [('d', '2024-01-05'), '工资', ('n', '1234.5', 'N2'), '工商银行', '爸爸', '一月'],
          ['2024-1-6', '奖金', ('n', '0.3'), '现金', '妈妈', None],
          [('d', '2024-02-29', 'Ncn'), '利息', None, '工商银行', '爸爸', '零'],
          [('d', '2024-03-01', 'Nmdy'), '红包', ('n', '88.88', 'Ncur'), '微信', '爷爷', '早餐\n牛奶'],
          [('d', '2024-05-02', 'Ndmy'), '报销', ('f', '100/3', 'N2', 'float', '33.3333333333333'), '支付宝', '妈妈', ('rich', [('富', True), ('文本', False)])],
          [('f', 'DATE(2024;5;2)', 'Niso', 'date', '2024-05-02'), '理财', ('f', 'ROUND(10.25*2;2)', None, 'float', '20.5'), '招商银行', '爸爸', ('f', 'IF(1;"";1)', None, 'string', '')],
          [('d', '2024-06-30T18:45:00', 'Ndt'), '兼职', ('n', '30.6', 'N0'), '现金', '妈妈', ('b', True)],
          [('d', '2024-07-01'), '分红', ('n', '-0.005000001', 'N2'), '现金', '儿子', ('f', '"合计"&"："&TEXT(2;"0")', None, 'string', '合计：2')],
          [('d', '1900-03-01'), '利息', ('n', '2.00004999', 'N4'), '现金', '女儿', ('n', '0.1234', 'Npct')],
          [None, None, None, None, None, None],
          [('d', '2024-12-31'), '年终奖', ('n', '99999999.99', 'N2'), '建设银行', '爸爸', '末行 "引号" , 逗号\t制表'],
          ]
other = ('Notes', [['x', ('n', '1')]])
fods('income', [('Sheet1', income), other])
fods('income-second', [other, ('Sheet1', income)])
fods('income-1904', [('Sheet1', income)], null_date='1904-01-01')
fods('income-protected', [('Sheet1', income)], protected=True)
random.seed(29)
big = [H] + [[('d', (datetime.date(2023, 1, 1) + datetime.timedelta(days=i % 700)).isoformat()),
              random.choice(['工资', '奖金', '利息']), ('n', f'{random.randint(1, 10**6) / 100:.2f}', 'N2'),
              random.choice(['现金', '工商银行']), random.choice(['爸爸', '妈妈']),
              ''.join(random.choice('早餐牛奶水电燃气房租话费') for _ in range(random.randint(0, 12))) or None]
             for i in range(3000)]
fods('income-3000', [('Sheet1', big)])
texts = [['文字'], ['café ñ ü'], ['한국어 日本語 中文'], ['𠀀 扩展B'], ['a' * 255], ['长' * 2000], ['tab\there'], ['=不是公式']]
fods('texts', [('Sheet1', texts)])

# Python writers.
try:
    import openpyxl
    try:
        from openpyxl.cell.rich_text import CellRichText, TextBlock
        from openpyxl.cell.text import InlineFont
        rich = CellRichText('富', TextBlock(InlineFont(b=True), '文本'))
    except ImportError:  # openpyxl before 3.1
        rich = '富文本'
    for epoch, iso, tag in [(None, False, 'openpyxl'), ('1904', False, 'openpyxl-1904'), (None, True, 'openpyxl-isodates')]:
        wb = openpyxl.Workbook(iso_dates=iso) if iso else openpyxl.Workbook()
        if epoch:
            from openpyxl.utils.datetime import CALENDAR_MAC_1904
            wb.epoch = CALENDAR_MAC_1904
        ws = wb.active
        ws.title = 'Sheet1'
        ws.append(H)
        ws.append([datetime.date(2024, 5, 2), '工资', 1234.5, '工商银行', '爸爸', '早餐\r\n牛奶'])
        ws.append([datetime.datetime(2024, 5, 3, 10, 30), '奖金', '=10.25*2', '现金', '妈妈', '=IF(1,"",1)'])
        ws.append([datetime.date(2024, 2, 29), '利息', 100 / 3, '现金', '妈妈', rich])
        ws['C4'].number_format = '0.00'
        ws.append(['2024-1-6', '红包', 30.6, '现金', '妈妈', 'x_x000D_y'])
        ws['C5'].number_format = '#,##0'
        wb.save(os.path.join(out, tag + '.xlsx'))
except ImportError:
    pass
try:
    import xlsxwriter
    wb = xlsxwriter.Workbook(os.path.join(out, 'xlsxwriter.xlsx'))
    ws = wb.add_worksheet('Sheet1')
    dfmt = wb.add_format({'num_format': 'yyyy"年"m"月"d"日"'})
    mfmt = wb.add_format({'num_format': '¥#,##0.00'})
    bold = wb.add_format({'bold': True})
    ws.write_row(0, 0, H)
    ws.write_datetime(1, 0, datetime.datetime(2024, 5, 2), dfmt)
    ws.write_row(1, 1, ['工资'])
    ws.write_formula(1, 2, '=100/3', mfmt)
    ws.write_row(1, 3, ['工商银行', '爸爸'])
    ws.write_rich_string(1, 5, '早', bold, '餐', '牛奶')
    ws.write_datetime(2, 0, datetime.datetime(2024, 5, 3), dfmt)
    ws.write_row(2, 1, ['奖金', 12.5, '现金', '妈妈', 'line\r\nbreak'])
    chart = wb.add_chart({'type': 'column'})
    chart.add_series({'values': '=Sheet1!$C$2:$C$3'})
    ws.insert_chart('H2', chart)
    wb.close()
except ImportError:
    pass
try:
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('Sheet1')
    for c, h in enumerate(H):
        ws.write(0, c, h)
    ds = xlwt.easyxf(num_format_str='yyyy-mm-dd')
    ms = xlwt.easyxf(num_format_str='0.00')
    ws.write(1, 0, datetime.date(2024, 5, 2), ds)
    ws.write(1, 1, '工资')
    ws.write(1, 2, 1234.5, ms)
    ws.write(1, 3, '工商银行')
    ws.write(1, 4, '爸爸')
    ws.write(1, 5, '早餐')
    ws.write(2, 0, datetime.date(2024, 2, 29), ds)
    ws.write(2, 1, '奖金')
    ws.write(2, 2, xlwt.Formula('10.25*2'), ms)
    ws.write(2, 3, '现金')
    ws.write(2, 4, '妈妈')
    wb.save(os.path.join(out, 'xlwt.xls'))
except ImportError:
    pass
