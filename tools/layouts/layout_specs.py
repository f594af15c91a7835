"""The descriptions the shipped layouts are written from (make_layouts.py). Each names its print
group, the window that asks for it (source), an optional title expression, header lines over the
report variables, the table's columns as (field, caption, kind[, options]) with kinds "no" (row
number), "text", "code", "date", "qty", "num" and "money" (money columns are totalled unless
{'sum': False}), closing lines (footer) and the page orientation. The report columns follow the
columns the window's grid shows for the data set it prints."""

from specs_documents import DOCUMENTS, INVOICE_FORMS, OTHER_WINDOWS
from specs_references import REFERENCES
from specs_reports import REPORTS

LAYOUTS = DOCUMENTS + INVOICE_FORMS + OTHER_WINDOWS + REFERENCES + REPORTS
