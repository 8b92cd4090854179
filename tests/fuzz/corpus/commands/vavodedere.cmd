/opt/kelo/KeloBolt
/frissitve
