// A used file: declarations join the globals, its main block runs before the program's.
var
  UnitValue: integer;

begin
  UnitValue := 40 + 2;
end.
