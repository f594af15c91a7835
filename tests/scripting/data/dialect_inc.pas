Mark('include');
