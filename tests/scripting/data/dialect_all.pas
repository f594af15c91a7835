program DialectAll;
// Every construct of the dialect; each appends a mark to Trace.
uses 'dialect_unit.pas';

{$DEFINE WITHMARK}

const
  Limit = 3;
  Greeting: string = 'hi';

type
  TColorKind = (ckRed, ckGreen, ckBlue);
  TRow = array[1..3] of integer;

var
  Trace: string;
  Counter: integer = 0;
  Row: TRow;
  Grid: array[0..1, 0..1] of string;
  Dyn: array of integer;
  Kind: TColorKind;
  Comp: TComponent;
  V: Variant;

procedure Mark(const S: string);
begin
  Trace := Trace + S + ';';
end;

function Twice(X: integer): integer; forward;

function IntText(I: integer): string;
begin
  Result := String(I);
end;

procedure Outer(Base: integer);
var
  Local: integer;

  procedure Inner;
  begin
    Local := Local + Base;   // reads and writes the enclosing routine's locals
  end;

begin
  Local := 1;
  Inner;
  Inner;
  Mark('nested=' + IntText(Local));
end;

function Twice(X: integer): integer;
begin
  Twice := X * 2;            // the function's name sets the result
end;

procedure Params(var A: integer; const B: string; out C: integer; D: integer = 7);
begin
  A := A + 1;
  C := Length(B) + D;
end;

procedure Handler(Sender: TObject; var Value: Variant);
begin
  Value := Value + 100;
end;

procedure Flow;
var
  i, s: integer;
begin
  s := 0;
  for i := 1 to 10 do
  begin
    if i = 2 then continue;
    if i > 4 then break;
    s := s + i;
  end;
  for i := Limit downto 1 do s := s + i;
  i := 0;
  while i < 3 do i := i + 1;
  repeat i := i - 1 until i = 0;
  Mark('flow=' + IntText(s));
  exit;
  Mark('never');
end;

procedure Cases(X: Variant);
begin
  case X of
    1, 2: Mark('case-small');
    3..5: Mark('case-range');
    'abc': Mark('case-text');
  else
    Mark('case-else');
  end;
end;

procedure Errors;
begin
  try
    try
      raise Exception.Create('inner');
    except
      Mark('except');
      raise;
    end;
  finally
    Mark('finally');
  end;
end;

begin
  Mark('unit=' + IntText(UnitValue));
  Outer(5);
  Mark('twice=' + IntText(Twice(21)));
  Counter := 1;
  Params(Counter, 'abcd', Row[1]);
  Mark('params=' + IntText(Counter) + ',' + IntText(Row[1]));
  Params(Counter, 'ab', Row[2], 1);
  Mark('default=' + IntText(Row[2]));
  Flow;
  Cases(2); Cases(4); Cases('abc'); Cases(9);
  try
    Errors;
  except
    Mark('outer-except');
  end;
  Grid[1, 0] := 'g';
  SetLength(Dyn, 2);
  Dyn[1] := 9;
  Mark('arrays=' + Grid[1, 0] + IntText(Dyn[1]) + IntText(Length(Dyn)));
  Kind := ckBlue;
  if (Kind = ckBlue) and not (Kind in [ckRed, ckGreen]) then Mark('enum');
  if (5 mod 3 = 2) or (7 div 2 = 3) xor False then Mark('ops');
  V := [1, 2, 3];
  if 2 in V then Mark('set');
  Comp := TComponent.Create(nil);
  with Comp do
  begin
    Name := 'box';
    Mark('with=' + Name);
  end;
  if Comp is TComponent then Mark('is');
  Comp.Free;
  V := @Handler;
  if Assigned(V) then Mark('ref');
  {$IFDEF WITHMARK} Mark('define'); {$ELSE} Mark('nodefine'); {$ENDIF}
  {$IFNDEF WITHMARK} Mark('wrong'); {$ENDIF}
  {$I dialect_inc.pas}
  Mark('greeting=' + Greeting + Chr(Ord('!')));
end.
